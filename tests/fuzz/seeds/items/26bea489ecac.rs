#[derive(FromRef)]
struct S { #[from_ref(nope)] a: A, #[from_ref] b: B, c: C }
