#[derive(FromRequest)]
#[from_request(state(@))] struct S { a: State<@> }
