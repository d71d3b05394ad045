#[derive(FromRequest)]
struct AppState { pool: Pool }
