#[derive(FromRequestParts)] #[from_request(via(Json))] enum Payload { A }
