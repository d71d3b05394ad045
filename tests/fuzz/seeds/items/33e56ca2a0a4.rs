#[derive(FromRef)]
struct S<'a, T> { a: &'a T }
