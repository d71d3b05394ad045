#[derive(FromRef)]
#[from_ref] struct S;
