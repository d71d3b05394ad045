#[derive(FromRequest)]
#[t = "x"] struct S;
