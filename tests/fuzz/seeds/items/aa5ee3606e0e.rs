#[derive(FromRequest)]
#[from_request(rejection(A))] #[from_request(via(B), rejection(C))] struct P;
