use zelk_macros::FromRef;

#[derive(FromRef)]
struct Lifetime<'a> {
    name: &'a str,
}

#[derive(FromRef)]
struct Type<T> {
    value: T,
}

#[derive(FromRef)]
struct Several<'a, T: Clone, const N: usize>
where
    T: Send,
{
    name: &'a str,
    value: [T; N],
}

fn main() {}
