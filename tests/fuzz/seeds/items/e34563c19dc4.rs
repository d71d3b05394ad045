#[derive(FromRef)]
pub struct Fine {
    pub value: u16,
}
