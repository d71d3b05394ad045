#[derive(FromRequest)]
#[from_request(via(Json))] enum E { A(@) }
