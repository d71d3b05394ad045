#[derive(FromRef)]
struct S { #[from_ref@] a: A }
