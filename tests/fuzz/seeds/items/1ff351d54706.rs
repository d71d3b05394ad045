#[derive(FromRef)] struct S;
