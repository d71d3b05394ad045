#[derive(FromRequest)]
struct S { a: fn(@) -> @ }
