#[derive(FromRequest)]
#[from_request(state(AppState))] struct P { a: State<A>, b: Extension<B> }
