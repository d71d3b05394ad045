#[derive(FromRequest)]
#[from_request(state(A))] #[from_request(state(B))] struct P;
