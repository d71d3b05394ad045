#[derive(TypedPath, Deserialize)]
#[typed_path("/a{b}/:id/{}")]
struct BracedNamed {
    id: u8,
}
