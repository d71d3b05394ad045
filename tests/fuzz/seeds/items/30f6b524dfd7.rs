#[derive(FromRequest)]
#[from_request(rejection(HOLE))] struct S { a: A }
