#[derive(FromRequestParts)] #[from_request(rejection(MyRejection))] struct A;
