#[derive(FromRequest)]
struct S { a }
