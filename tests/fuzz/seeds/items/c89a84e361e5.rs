#[derive(FromRequest)]
struct P { id: u32, rest: String }
