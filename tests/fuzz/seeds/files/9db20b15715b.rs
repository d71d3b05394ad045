use zelk::extract::State;
use zelk_macros::FromRequestParts;

#[derive(Clone)]
struct AppState;

#[derive(Clone)]
struct OtherState;

// The implementation is still written, generic over the state, and the field
// attributes are not read: the state error is the only one.
#[derive(FromRequestParts)]
struct Ambiguous {
    app: State<AppState>,
    other: State<OtherState>,
    #[from_request(bogus)]
    number: u8,
}

fn main() {}
