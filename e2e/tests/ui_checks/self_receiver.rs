// A method is not a handler: the error is at `self`.
use zelk_macros::debug_handler;

struct Service;

impl Service {
    #[debug_handler]
    async fn handler(&self) -> &'static str {
        "hello"
    }
}

fn main() {}
