#[derive(FromRequestParts)]
struct ViaTwiceOnField {
    a: u8,
    #[from_request(via(Extension))]
    #[from_request(via(Extension))]
    b: u8,
}
