#[derive(FromRequestParts)]
#[deprecated]
#[from_request(via(Extension))]
pub enum OldCommand { #[deprecated] Stop }
