#[derive(FromRequest)]
#[from_request(state = AppState)] struct P;
