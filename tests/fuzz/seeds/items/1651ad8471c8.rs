#[derive(FromRequest)]
#[from_request(via(A))]
#[from_request(via(B))] struct P;
