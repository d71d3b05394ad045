#[derive(FromRef)]
#[from_ref(skip)] #[from_ref(skip)] struct S;
