use zelk_macros::TypedPath;

#[derive(TypedPath)]
#[typed_path("")]
struct EmptyPath;

#[derive(TypedPath)]
#[typed_path("users/:id")]
struct NoLeadingSlash {
    id: u32,
}

#[derive(TypedPath)]
#[typed_path("/users/:id")]
struct UnitWithCapture;

#[derive(TypedPath)]
#[typed_path("/files/*rest")]
struct UnitWithWildcard;

#[derive(TypedPath)]
#[typed_path("/users/:id")]
struct MoreFieldsThanCaptures(u32, u32);

#[derive(TypedPath)]
#[typed_path("/")]
struct FieldWithoutCapture(u32);

#[derive(TypedPath)]
#[typed_path("/users/:")]
struct EmptyCaptureName {
    id: u32,
}

#[derive(TypedPath)]
#[typed_path("/users/:user-id")]
struct DashedCaptureName(u32);

#[derive(TypedPath)]
#[typed_path("/:self")]
struct SelfCapture {
    s: u32,
}

fn main() {}
