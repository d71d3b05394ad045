#[derive(FromRef)]
pub enum NotAStruct {}
