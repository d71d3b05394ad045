#[derive(FromRequest)]
struct S { a: A }
