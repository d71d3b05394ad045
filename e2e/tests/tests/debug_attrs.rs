//! `#[debug_handler]` and `#[debug_middleware]` hand back their item
//! unchanged, whatever the item and whatever the arguments.
// With the `checks` feature `#[debug_handler]` checks its item instead
// (tests/debug_handler.rs).
#![cfg(not(feature = "checks"))]
#![deny(warnings)]

use zelk::test_support::block_on;
use zelk_macros::{debug_handler, debug_middleware};

#[debug_handler]
async fn plain() -> &'static str {
    "plain"
}

#[debug_handler(state = AppState)]
async fn with_state_argument(a: u32, (b, c): (u32, u32)) -> u32 {
    a + b * c
}

#[debug_middleware]
async fn middleware<F: std::future::Future<Output = u32>>(next: F) -> u32 {
    next.await + 1
}

// Arguments that are not even valid attribute syntax are not looked at.
#[debug_handler(=> ,, [1 2] {x} "s" 'a)]
fn sync_handler(x: &str) -> String {
    x.to_uppercase()
}

#[debug_middleware(whatever::path<T>, 1 + 2)]
/// Doc comments and other attributes after the macro stay in place.
#[inline]
#[must_use]
fn after_other_attributes(x: i64) -> i64 {
    -x
}

#[debug_handler]
struct NotAFunction {
    field: u8,
}

#[debug_middleware]
impl NotAFunction {
    fn get(&self) -> u8 {
        self.field
    }
}

#[debug_handler]
mod a_module {
    pub const VALUE: i32 = 7;
}

#[test]
fn functions_keep_their_behaviour() {
    assert_eq!(block_on(plain()), "plain");
    assert_eq!(block_on(with_state_argument(1, (2, 3))), 7);
    assert_eq!(block_on(middleware(async { 41 })), 42);
    assert_eq!(sync_handler("ab"), "AB");
    assert_eq!(after_other_attributes(5), -5);
}

#[test]
fn other_items_are_untouched() {
    assert_eq!(NotAFunction { field: 3 }.get(), 3);
    assert_eq!(a_module::VALUE, 7);
}
