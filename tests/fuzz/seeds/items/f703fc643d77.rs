#[derive(FromRef)]
pub struct Second(pub Pool);
