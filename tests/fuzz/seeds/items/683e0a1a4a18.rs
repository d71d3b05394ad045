#[derive(FromRef)] struct S<> { a: A }
