#[derive(FromRequest)]
#[t(via(A B) x)] struct S;
