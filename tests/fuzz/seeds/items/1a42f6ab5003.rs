#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/")]
struct RootNamed {}
