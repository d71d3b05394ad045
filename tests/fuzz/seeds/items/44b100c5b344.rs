#[derive(TypedPath)]
#[typed_path("/")]
struct FieldWithoutCapture(u32);
