#[derive(FromRequest)]
::a::m! { struct S; }
