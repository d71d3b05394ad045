#[derive(TypedPath)]
#[typed_path("/health", rejection(NotFromPathRejection))]
struct UnitNeedsDefault;
