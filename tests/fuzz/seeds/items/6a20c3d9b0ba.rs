#[derive(FromRequest)]
#[from_request(via(Json))] enum E { #[from_request@] A }
