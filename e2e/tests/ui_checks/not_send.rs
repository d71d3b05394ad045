// The future must be `Send`: the error is at the function's name.
use std::rc::Rc;

use zelk_macros::debug_handler;

async fn wait() {}

#[debug_handler]
async fn handler() -> String {
    let shared = Rc::new(String::from("shared"));
    wait().await;
    shared.to_string()
}

fn main() {}
