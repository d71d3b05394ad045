#[derive(FromRef)] pub(crate) struct S { pub x: ::std::sync::Arc<dyn Store + Send>, 
