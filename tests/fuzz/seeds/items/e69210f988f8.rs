#[derive(FromRequest)]
#[t(foo)] #[t] #[t(via)] struct S;
