#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/kinds/:type")]
struct KeywordCapture {
    r#type: String,
}
