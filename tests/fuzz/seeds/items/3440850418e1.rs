#[derive(FromRef)] struct G<'a, T: Clone, const N: usize> { a: &'a T }
