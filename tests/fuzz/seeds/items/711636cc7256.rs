#[derive(FromRequestParts)] struct P<T: Clone = String>(T);
