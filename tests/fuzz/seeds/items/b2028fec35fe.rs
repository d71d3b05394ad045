#[derive(FromRequest)] #[from_request(via(State), state(S2))] struct Inner;
