#[derive(FromRequest)]
struct P<'a>(&'a u8);
