#[derive(FromRequest)]
#[from_request(via(A),, rejection(B))] struct P;
