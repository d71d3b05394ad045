/// Structs without fields cannot fail.
#[derive(FromRequest)]
struct Nothing;
