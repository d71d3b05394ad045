#[derive(TypedPath)]
/:")] struct P {}
