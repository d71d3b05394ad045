#[derive(FromRequest)] struct A;
