#[derive(FromRequest)] #[from_request(via(Json))]
enum Payload { A, B(u8), C { c: u8 } }
