#[derive(FromRequestParts)]
pub struct Ctx { pub tag: Extension<&'static str>, pub bump: Extension<fn(&'static mut u8)>, pub s: State<impl Clone>, pub v: Vec<_> }
