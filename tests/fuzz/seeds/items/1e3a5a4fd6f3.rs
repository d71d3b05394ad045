#[derive(FromRequestParts)] #[from_request(via(Json), rejection(R<'a>))] enum E { A }
