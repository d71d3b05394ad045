#[derive(FromRequest)]
struct S(pub(self) u8);
