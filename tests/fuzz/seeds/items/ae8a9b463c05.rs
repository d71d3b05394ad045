#[derive(FromRequest)]
struct S(u8) x
