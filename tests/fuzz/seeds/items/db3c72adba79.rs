#[derive(FromRequestParts)] struct P(#[from_request(via(A))] #[from_request(via(B))] X);
