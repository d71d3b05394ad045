#[derive(FromRequest)]
struct S(crate::A);
