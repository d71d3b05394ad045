#[derive(FromRequestParts)] struct P(A, B);
