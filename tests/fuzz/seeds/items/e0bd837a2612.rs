#[derive(FromRequest)]
struct S(pub (u8, u16));
