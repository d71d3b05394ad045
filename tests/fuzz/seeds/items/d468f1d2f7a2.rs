#[derive(FromRequest)]
#[t[via(A)]] #[t{rejection(B)}] struct S;
