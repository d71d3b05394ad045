#[derive(FromRef)] struct S { #[from_ref(skip, skip)] a: A }
