#[derive(FromRequest)]
pub struct A<'a, T: Clone, const N: usize> { a: &'a T }
