#[derive(TypedPath, Deserialize)]
#[typed_path("/}}/:id")]
struct BracedTuple(u8);
