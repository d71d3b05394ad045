#[derive(TypedPath)]
#[typed_path("/a", rejection(A))] #[typed_path(rejection(B))] struct P {}
