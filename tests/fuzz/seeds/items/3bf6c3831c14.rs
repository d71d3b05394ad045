#[derive(FromRequest)]
#[t(state(A), rejection(A))] #[t(state(B), rejection(B))] struct S;
