#[derive(FromRequest)]
#[::t(foo)] #[a::t(foo)] #[t::t(foo)] #[tt(foo)] struct S;
