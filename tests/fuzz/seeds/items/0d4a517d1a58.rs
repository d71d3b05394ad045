#[derive(FromRequest)] struct P<T>(#[from_request(bogus)] T);
