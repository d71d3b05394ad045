#[derive(FromRequest)]
#[from_request(via(A), via(B))] struct P;
