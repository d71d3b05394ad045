#[derive(FromRequest)]
struct S(pub @);
