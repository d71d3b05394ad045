#[derive(FromRequest)]
#[derive(Debug)] #[serde::rename = "x"] #[unsafe(no_mangle)] struct A<'a, T: ?Sized + 'a 
