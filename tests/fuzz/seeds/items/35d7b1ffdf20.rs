#[derive(TypedPath)] union U { a: u8 }
