#[derive(FromRequestParts)] struct P<T>;
