#[derive(FromRequest)] struct P { #[from_request(x)] a: A, #[from_request(y)] b: B }
