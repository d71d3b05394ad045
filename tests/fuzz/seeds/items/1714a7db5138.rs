#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path("/kinds/:r#type")]
struct RawCapture {
    r#type: String,
}
