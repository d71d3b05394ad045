#[derive(FromRequestParts, Clone, Debug, PartialEq)]
#[from_request(via(State))]
struct Limits {
    max: u32,
}
