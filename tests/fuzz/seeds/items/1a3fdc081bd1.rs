#[derive(FromRequest)]
struct P(#[from_request(via(A))] X, pub B);
