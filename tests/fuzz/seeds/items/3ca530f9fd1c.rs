#[derive(FromRequest)]
#[t(via(A),, rejection(B))] struct S;
