#[derive(FromRef)]
#[from_ref(skip,, skip)] struct S;
