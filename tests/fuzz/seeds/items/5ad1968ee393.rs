#[derive(FromRef)] struct S();
