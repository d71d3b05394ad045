#[derive(FromRequest)]
#[t{via}] struct S;
