#[derive(FromRequest)]
#[from_request(via(Json))]
struct FieldViaUnderContainerVia {
    #[from_request(via(Extension))]
    a: u8,
}
