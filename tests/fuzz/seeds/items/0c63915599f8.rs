#[derive(FromRequest)]
struct S(crate u8);
