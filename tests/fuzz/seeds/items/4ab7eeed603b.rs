#[derive(FromRequest)]
2 | struct S<'a, T> { a: &'a T }
