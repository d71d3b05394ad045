#[derive(FromRequest)]
struct S
