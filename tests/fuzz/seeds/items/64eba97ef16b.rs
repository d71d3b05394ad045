#[derive(FromRef)] struct S { a: &mut A, b: (&'static str), c: Option<&'static B>, d: &'a 
