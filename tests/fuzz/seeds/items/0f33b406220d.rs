#[derive(FromRequest)] struct P { #[from_request(via(Json))] body: Payload }
