#[derive(FromRef)]
struct S { a: 
