#[derive(FromRequest)] #[from_request(via(Json), rejection(R))] struct P<T>(T);
