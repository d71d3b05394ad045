#[derive(FromRequestParts)]
struct Ambiguous {
    app: State<AppState>,
    other: State<OtherState>,
    #[from_request(bogus)]
    number: u8,
}
