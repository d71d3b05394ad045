#[derive(FromRef)] struct S {}
