#[derive(FromRequestParts)] struct A { a: Option<X>, b: Result<Y, Z> }
