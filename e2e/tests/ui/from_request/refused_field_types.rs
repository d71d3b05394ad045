// A state type the compiler refuses in a field pins no state: the field is
// reported once, by the compiler, and the implementation stays generic.
use zelk::extract::{Extension, State};
use zelk_macros::{FromRequest, FromRequestParts};

#[derive(FromRequestParts)]
pub struct Ctx {
    pub state: State<impl Clone>,
    pub user: Extension<u32>,
}

#[derive(FromRequest)]
pub struct Body {
    #[from_request(via(State))]
    pub state: Vec<_>,
}

fn main() {}
