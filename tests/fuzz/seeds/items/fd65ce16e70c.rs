#[derive(FromRequest)]
")] struct S;
