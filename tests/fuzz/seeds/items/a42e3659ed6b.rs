#[derive(FromRef)]
#[from_ref(foo)] struct S;
