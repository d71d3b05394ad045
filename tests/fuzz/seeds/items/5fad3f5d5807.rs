#[derive(FromRequest)]
#[from_request(via(Json))]
enum ViaOnVariant {
    A,
    #[from_request(via(Extension))]
    B,
}
