#[derive(FromRequest)]
struct S;
