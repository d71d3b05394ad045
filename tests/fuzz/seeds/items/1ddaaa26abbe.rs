#[derive(FromRequest)]
struct P<T>(inner::T);
