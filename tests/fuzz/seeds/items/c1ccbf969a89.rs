#[derive(FromRequest)]
crate struct A { crate a: u8 }
