#[derive(FromRef)]
struct AppState(DatabasePool, &'static str, #[from_ref(skip)] u8, pub Arc<Mutex<Vec<u8>>>);
