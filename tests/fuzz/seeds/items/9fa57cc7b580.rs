#[derive(FromRef)] struct App { pool: Pool, name: &'static str, #[from_ref(skip)] s: S }
