#[derive(FromRequest)]
struct NotEvenAFunction;
