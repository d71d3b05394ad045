#[derive(FromRequestParts)]
#[from_request(via(Json))]
enum ViaInsideVariant {
    A {
        #[from_request(via(Extension))]
        a: u8,
    },
}
