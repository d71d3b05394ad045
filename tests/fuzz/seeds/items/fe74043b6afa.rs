#[derive(FromRequest)]
struct S; struct T;
