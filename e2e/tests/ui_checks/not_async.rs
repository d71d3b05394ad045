// A handler returns a future: the error is at `fn`.
use zelk_macros::debug_handler;

#[debug_handler]
pub fn handler() -> &'static str {
    "hello"
}

fn main() {}
