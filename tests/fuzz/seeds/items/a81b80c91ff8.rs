#[derive(FromRef)]
pub struct AppState { pub name: &'static str, pub m: &'a mut u8, pub trim: Arc<dyn for<'x> Fn(&'x str) -> &'x str + Send + Sync + 'static> }
