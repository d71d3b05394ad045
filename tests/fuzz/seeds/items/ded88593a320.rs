#[derive(FromRequest)]
struct A<T>(T) where T: Clone, U: Send,;
