#[derive(FromRequest)]
struct A(crate::Foo, pub (u8, u16));
