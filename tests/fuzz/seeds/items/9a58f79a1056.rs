#[derive(FromRequest)]
struct P<T>(&'static T);
