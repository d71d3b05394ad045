#[derive(FromRequestParts)] #[from_request(rejection(R))] struct P<T>(T);
