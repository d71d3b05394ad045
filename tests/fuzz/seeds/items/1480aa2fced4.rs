#[derive(FromRequest)]
struct A<> {}
