#[derive(FromRequest)] struct P { #[from_request] a: X }
