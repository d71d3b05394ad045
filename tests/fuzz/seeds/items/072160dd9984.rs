#[derive(FromRequest)]
struct S { a: u8 } x
