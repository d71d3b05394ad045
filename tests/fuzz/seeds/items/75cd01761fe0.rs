#[derive(FromRequestParts)] struct P { #[from_request(rejection(R))] a: A }
