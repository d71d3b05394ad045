#[derive(FromRef)] struct Deep { c: C }
