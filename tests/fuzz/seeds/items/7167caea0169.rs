#[derive(FromRequest)]
#[from_request(foo)] struct P;
