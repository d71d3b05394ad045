#[derive(TypedPath)]
struct Root {}
