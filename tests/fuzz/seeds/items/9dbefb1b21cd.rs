#[derive(FromRequest)] struct A();
