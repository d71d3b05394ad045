#[derive(FromRef)]
struct S<T>
where
    T: Clone,
{
    a: T,
}
