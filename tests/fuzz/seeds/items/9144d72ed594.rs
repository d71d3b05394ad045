#[derive(FromRequest)]
#[from_request(via(A B))] struct P;
