#[derive(FromRef)] enum E {}
