#[derive(FromRef)]
struct S<'a> { a: &'a str }
