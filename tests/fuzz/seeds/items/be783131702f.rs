#[derive(FromRequest)]
struct S(pub(super) u8);
