#[derive(FromRequest)]
enum E {}
