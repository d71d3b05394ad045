(state = crate::AppState) pub async unsafe fn h(a: A, mut b: B, zelk::X { y }: C, _: State<S>) -> impl IntoResponse where A: Send {}
