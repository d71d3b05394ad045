#[derive(FromRequest)]
struct S(pub u8);
