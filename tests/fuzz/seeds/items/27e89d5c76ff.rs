#[derive(FromRequest)]
struct P<T>(U);
