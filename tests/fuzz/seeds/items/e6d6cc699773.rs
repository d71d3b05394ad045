#[derive(FromRequest)]
struct P(A, B);
