#[derive(FromRef)]
    pub struct Unit;
