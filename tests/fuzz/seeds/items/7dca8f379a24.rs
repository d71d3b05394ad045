#[derive(FromRef)]
struct S {
    
