#[derive(FromRef)]
struct S { a: A }
const X: &str = r#→"x"#;
