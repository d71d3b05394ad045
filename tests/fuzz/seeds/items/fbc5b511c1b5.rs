#[derive(FromRequest)]
#[from_request(via(HOLE))] struct S(A);
