#[derive(TypedPath)]
#[typed_path("/:id")]
struct Generic<T> {
    id: T,
}
