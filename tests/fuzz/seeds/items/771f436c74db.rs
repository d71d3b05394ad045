#[derive(FromRequest)]
#[from_request::a(z)] struct P;
