#[derive(FromRef)]
#[from_ref(skip(x))] struct S;
