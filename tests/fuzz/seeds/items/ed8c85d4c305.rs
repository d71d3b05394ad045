#[derive(FromRef)] struct S where u8: Copy { a: A }
