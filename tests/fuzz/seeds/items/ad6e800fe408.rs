#[derive(FromRef)]
struct AppState {
    pool: Pool,
    config: Config,
    name: &'static str,
    retries: u8,
    shared: Arc<Vec<u32>>,
    #[from_ref(skip)]
    secret: Secret,
}
