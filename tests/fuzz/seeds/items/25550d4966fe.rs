#[derive(FromRequest)] struct Params { a: A, b: B }
