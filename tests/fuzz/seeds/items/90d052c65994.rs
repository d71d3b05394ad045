#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/match/:match")]
struct KeywordTuple(u8);
