#[derive(FromRequestParts)] struct P<T>(T);
