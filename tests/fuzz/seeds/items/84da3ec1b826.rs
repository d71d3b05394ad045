#[derive(FromRequest)]
struct P5;
