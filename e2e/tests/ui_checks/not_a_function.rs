// Anything but a function: the error spans the item.
use zelk_macros::debug_handler;

#[debug_handler]
struct NotAFunction {
    field: u8,
}

fn main() {}
