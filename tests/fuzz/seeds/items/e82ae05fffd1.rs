#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/users/:id/posts/:post_id")]
struct PostPath {
    post_id: String,
    id: u32,
}
