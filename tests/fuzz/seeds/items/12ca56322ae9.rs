#[derive(FromRequest)]
struct P<const N: usize>([u8; N]);
