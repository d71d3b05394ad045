
#[derive(FromRef)] struct Top { d: D }
