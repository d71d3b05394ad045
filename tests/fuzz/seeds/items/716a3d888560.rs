#[derive(TypedPath)]
#[typed_path("/{0}")]
struct PlaceholderLikeUnit;
