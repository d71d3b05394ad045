#[derive(FromRequest)]
struct P<T> { t: T }
