#[derive(FromRef)]
pub union U { a: u8 }
