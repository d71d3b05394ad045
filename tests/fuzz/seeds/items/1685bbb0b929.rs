#[derive(FromRequest)]
struct A { x: u8, }
