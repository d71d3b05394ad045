#[derive(FromRequest)]
#[t(via(A B), foo)] struct S;
