#[derive(FromRequest)]
#[from_request] struct P;
