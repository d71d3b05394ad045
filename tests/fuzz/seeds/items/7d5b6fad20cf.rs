#[derive(FromRef)]
#[deprecated(note = "old")]
pub struct Old { #[deprecated] pub a: A, pub h: impl Fn(), pub p: Vec<_>, pub m: m!(impl _), pub b: [u8; { impl X for Y {} 1 }] }
