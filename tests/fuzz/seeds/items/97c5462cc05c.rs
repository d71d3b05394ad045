#[derive(FromRequest)]
#[from_request = "x"] struct P;
