#[derive(FromRequest)]
struct S(pub(in crate::a) u8);
