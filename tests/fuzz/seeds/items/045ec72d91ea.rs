#[derive(FromRef)]
pub struct AppState {
    pub pool: Pool,
    pub name: &'static str,
    #[from_ref(skip)]
    pub inner: u8,
}
