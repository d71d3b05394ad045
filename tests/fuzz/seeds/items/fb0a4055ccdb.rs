#[derive(FromRequest)]
struct S(
