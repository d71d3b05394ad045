#[derive(FromRef)] struct App(Pool, &'static str);
