#[derive(TypedPath)]
#[typed_path("/users/:id/posts/*post_id")] pub struct P(u32, String);
