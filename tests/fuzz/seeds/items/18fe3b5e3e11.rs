#[derive(FromRequestParts)] #[from_request(via(Json), rejection(R))] enum E { A }
