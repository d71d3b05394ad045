#[derive(FromRequest)]
struct S { a: <T as Iterator>::Item, b: <T>::X, c: *const u8, d: *mut [u8; 4], e: [u8], 
