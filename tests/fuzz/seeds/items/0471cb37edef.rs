#[derive(FromRequest)]
struct S { #[from_request(via@)] a: A }
