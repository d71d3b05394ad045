#[derive(FromRequestParts)] #[from_request(via(zelk::extract::State))] struct AppState;
