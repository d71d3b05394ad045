// Generic parameters, written or as an `impl Trait` argument: one error each,
// at the parameters.
use zelk::extract::FromRequestParts;
use zelk_macros::debug_handler;

#[debug_handler]
async fn written<T: FromRequestParts<()>>(_value: T) {}

#[debug_handler]
async fn anonymous(_value: impl FromRequestParts<()>) {}

fn main() {}
