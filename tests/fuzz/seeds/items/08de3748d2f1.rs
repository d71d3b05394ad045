#[derive(FromRequest)]
pub(crate) struct A(pub(crate) u8, pub(super) i32, pub(in crate::x) T);
