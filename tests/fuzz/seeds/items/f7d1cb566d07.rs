#[derive(FromRequest)]
struct S(pub(crate) u8);
