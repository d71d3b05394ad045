#[derive(FromRequest)]
struct S { f: fn() -> Vec<u8>, g: Box<dyn Fn(u8) -> u8 + Send> }
