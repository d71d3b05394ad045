#[derive(FromRequestParts)] struct P(A, State<AppState>);
