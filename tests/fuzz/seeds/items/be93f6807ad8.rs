#[derive(TypedPath)]
#[typed_path(r"/raw\path")]
struct RawLiteralUnit;
