#[derive(FromRequest)] #[from_request(bogus)] enum E { A }
