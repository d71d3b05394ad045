#[derive(FromRequest)]
struct S<'a, T: Clone + ?Sized = String, const N: usize = 3> where T: Copy, for<'b> &'b T: 
