#[derive(FromRequest)]
#[t()] struct S;
