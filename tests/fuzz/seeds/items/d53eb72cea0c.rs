#[derive(FromRequest)]
#[t(state(&'a [u8]))] struct S;
