#[derive(FromRequest)]
struct P<T> {}
