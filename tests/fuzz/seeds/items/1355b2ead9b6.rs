#[derive(FromRequest)] struct P { a: A, #[from_request(foo)] b: B }
