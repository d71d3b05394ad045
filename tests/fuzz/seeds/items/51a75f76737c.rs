#[derive(FromRequest)]
#[t(via(A))]
#[t(via(B))] struct S;
