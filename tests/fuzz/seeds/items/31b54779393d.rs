#[derive(FromRef)] struct AppState { pool: DatabasePool, name: &'static str, 
