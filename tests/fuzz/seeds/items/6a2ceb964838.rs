#[derive(FromRequest)] #[from_request(via(State), state(AppState))] enum AppState { A }
