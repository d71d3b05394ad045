#[derive(FromRequest)]
pub(in crate::a) union U { a: u8 }
