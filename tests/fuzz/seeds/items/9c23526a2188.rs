#[derive(FromRequest)]
#[t(state(S), via(a::B<C>), rejection(::r::R))] struct S;
