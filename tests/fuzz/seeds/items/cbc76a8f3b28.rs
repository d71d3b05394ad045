#[derive(FromRequest)] #[from_request(state(AppState))] enum E { A }
