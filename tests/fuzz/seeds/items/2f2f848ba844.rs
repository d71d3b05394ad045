#[derive(FromRequest)]
struct P<T>(Vec<T>);
