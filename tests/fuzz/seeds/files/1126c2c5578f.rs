// The item comes back with its own spans: rustc's errors inside it point at
// the tokens as written.
use zelk_macros::{debug_handler, debug_middleware};

#[debug_handler(state = ())]
async fn handler() -> u32 {
    "not a number"
}

#[debug_middleware]
struct Middleware {
    field: UnknownType,
}

fn main() {}
