#[derive(FromRequestParts)] #[from_request(rejection(MyRejection))] struct P { a: A }
