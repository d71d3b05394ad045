#[derive(FromRequest)] struct P { a: State<A>, b: State<B> }
