/// Extracted from the state it is itself part of: the state type is the
/// struct itself.
#[derive(FromRequest, Clone, Debug, PartialEq)]
#[from_request(via(State))]
struct WholeState {
    v: u8,
}
