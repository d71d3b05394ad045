#[derive(FromRequest)]
struct S(u8);
