#[derive(FromRequest)]
#[t(via(A))] #[t(rejection(B))] #[t()] #[t(state(C))] struct S;
