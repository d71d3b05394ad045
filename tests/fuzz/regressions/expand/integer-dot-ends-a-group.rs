macro_rules! m { ($a:literal .) => { 4 } }
#[derive(FromRef)]
struct S { c: [u8; m!(1 .) as usize] }
