#[derive(FromRequest)]
struct S<T> where T: Clone
