#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/health", rejection(errors::MyRejection))]
struct HealthCustom;
