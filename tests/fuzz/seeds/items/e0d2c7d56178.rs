#[derive(FromRequest)] struct P { #[from_request(via(A), via(B))] a: X }
