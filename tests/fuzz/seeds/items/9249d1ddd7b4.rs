#[derive(FromRequest)] #[from_request(state(AppState))] struct P { a: A }
