#[derive(FromRef)] struct A {
