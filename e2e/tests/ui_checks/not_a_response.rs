// What a handler returns must become a response: the error is at the return
// type.
use zelk_macros::debug_handler;

#[debug_handler]
async fn number() -> u32 {
    1
}

#[debug_handler]
async fn opaque() -> impl std::fmt::Display {
    "text"
}

fn main() {}
