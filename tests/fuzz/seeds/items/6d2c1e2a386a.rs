#[derive(FromRequest)]
#[from_request(rejection(@))] struct S { a: A }
