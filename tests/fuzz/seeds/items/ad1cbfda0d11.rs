#[derive(FromRequest)] #[from_request(via(Json))] enum E<'a> { A(&'a u8) }
