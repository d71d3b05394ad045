#[derive(FromRef)]
    pub struct Empty {}
