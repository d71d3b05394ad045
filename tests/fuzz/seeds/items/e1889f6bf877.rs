#[derive(FromRequest)]
enum E<T> where T: X { A(T) }
