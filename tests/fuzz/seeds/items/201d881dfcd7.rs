#[derive(FromRef)] struct S
