#[derive(FromRequest)]
struct S;
const X: &str = "open
