#[derive(FromRequest)] #[from_request(bogus)] struct P<T>(T);
