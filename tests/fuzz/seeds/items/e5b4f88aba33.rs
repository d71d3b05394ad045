#[derive(FromRef)]
struct S<'a, T: Clone, const N: usize>(&'a [T; N]);
