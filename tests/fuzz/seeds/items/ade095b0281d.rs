#[derive(FromRequest)]
pub struct A { a: u8, pub b: Vec<String>, }
