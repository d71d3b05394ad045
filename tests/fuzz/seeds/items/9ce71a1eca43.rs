#[derive(FromRequest)]
#[from_request(state(u8))]
enum MissingVia {
    A,
}
