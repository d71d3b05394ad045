#[derive(TypedPath)]
struct P;
