#[derive(FromRequest)] enum E { A }
