#[derive(FromRequest)]
struct S<
