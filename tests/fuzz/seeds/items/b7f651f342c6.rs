#[derive(FromRef)] struct St(pub A, #[doc = "d"] B, C);
