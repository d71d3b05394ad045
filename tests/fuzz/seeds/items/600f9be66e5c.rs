#[derive(FromRequest)]
#[t(rejection(A))] #[t(via(B), rejection(C))] struct S;
