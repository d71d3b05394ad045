#[derive(FromRequest)] #[from_request(via(Json))] struct P { #[from_request(foo)] a: A }
