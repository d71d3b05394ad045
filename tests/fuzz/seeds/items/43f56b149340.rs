#[derive(FromRequest)]
#[from_request(via)] struct P;
