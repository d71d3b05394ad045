#[derive(FromRef)]
struct AppState { pool: DatabasePool, name: &'static str, #[from_ref(skip)] n: u8 }
