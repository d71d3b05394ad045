#[derive(TypedPath)]
struct P { post_id: u32, id: u32 }
