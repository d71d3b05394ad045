#[derive(FromRef)]
struct AppState { pool: Pool, #[from_ref(skip)] k: K }
