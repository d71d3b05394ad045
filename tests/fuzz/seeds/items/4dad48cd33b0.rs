#[derive(FromRequest)]
struct S([u8; b"".len()], [u8; b"\"".len()]);
