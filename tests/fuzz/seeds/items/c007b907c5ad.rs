#[derive(FromRef)] struct S { a: Db, b: Db }
