#[derive(FromRequest)]
struct S<T, U>(T);
