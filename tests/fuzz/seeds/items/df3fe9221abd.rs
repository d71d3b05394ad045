#[derive(FromRequest)]
struct P<T>((T,));
