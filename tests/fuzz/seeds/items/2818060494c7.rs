#[derive(FromRef)] enum E { A }
