#[derive(FromRequestParts)] struct P 
