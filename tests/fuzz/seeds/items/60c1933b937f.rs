#[derive(FromRequest)]
#[t(via(A B), via(C))] struct S;
