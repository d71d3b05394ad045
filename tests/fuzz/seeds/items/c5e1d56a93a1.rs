#[derive(FromRequest)] struct A {}
