#[derive(TypedPath)]
struct P(u8);
