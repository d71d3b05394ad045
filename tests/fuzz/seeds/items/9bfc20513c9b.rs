/// `State<AppState>` and a field extracted via `State` both pin `AppState`.
#[derive(FromRequest)]
struct Inferred {
    state: State<AppState>,
    #[from_request(via(State))]
    again: AppState,
    seq: Seq,
    body: BodyText,
}
