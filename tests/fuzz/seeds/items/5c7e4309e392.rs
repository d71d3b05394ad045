#[derive(FromRequest)]
#[t(, via(A))] struct S;
