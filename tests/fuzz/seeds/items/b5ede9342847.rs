#[derive(TypedPath)]
)] struct P;
