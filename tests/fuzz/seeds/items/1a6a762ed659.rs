#[derive(FromRequest)]
#[from_request(via(State))] enum AppState { A }
