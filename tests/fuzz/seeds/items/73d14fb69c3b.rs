#[derive(FromRequest)]
struct A<'a, T> where T: Copy { a: &'a T }
