#[derive(FromRequest)] #[from_request(via(State))] struct AppState;
