#[derive(FromRequest)]
#[repr(C)] union U { a: u8 }
