#[derive(FromRequest)]
struct P { a: Option<A>, b: Result<B, E>, c: C }
