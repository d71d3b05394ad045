#[derive(FromRequest)] #[from_request(via(Json))] enum E where u8: Copy { A }
