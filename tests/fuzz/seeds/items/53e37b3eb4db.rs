#[derive(FromRequest)]
#[t(via(A), via(B))] struct S;
