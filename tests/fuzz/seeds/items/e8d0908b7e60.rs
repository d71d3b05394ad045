#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/")]
struct Root;
