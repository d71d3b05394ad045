#[derive(TypedPath, Deserialize)]
#[typed_path("/users/:id", rejection(NotFromPathRejection))]
struct NamedNeedsFrom {
    id: u32,
}
