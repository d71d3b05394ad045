#[derive(FromRequest)]
enum E { A, B(u8, #[x] u16), C { x: u8 } = 3, D = 1 << 2, E = { 1 }, }
