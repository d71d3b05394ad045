#[derive(FromRequestParts)] struct P(A, State<app::AppState>);
