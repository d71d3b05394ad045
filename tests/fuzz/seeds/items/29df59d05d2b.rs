#[derive(FromRequestParts)] struct P { a: State<app::AppState> }
