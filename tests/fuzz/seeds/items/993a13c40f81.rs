#[derive(TypedPath)]
struct P { b: u8 }
