#[derive(TypedPath)]
{")] struct P;
