#[derive(FromRequestParts)] struct Params { a: A, b: B }
