#[derive(FromRequest)]
#[t = 1] #[t(foo)] struct S;
