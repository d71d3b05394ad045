#[debug_handler(state = (), state)]
fn h<T>(&'a mut self, t: impl X) {}
