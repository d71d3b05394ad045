#[derive(FromRequest)]
struct S(for<'a> unsafe extern "C" fn(x: &'a u8, ...) -> u8, m!(x), a::m![y], (u8), _, 
