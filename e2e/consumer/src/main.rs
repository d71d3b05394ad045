//! Prints the parts of an application state taken out by derived `FromRef`
//! impls.

use zelk::extract::FromRef;
use zelk_macros::FromRef;

/// A part of the state.
#[derive(Clone, Debug)]
pub struct Pool(pub u32);

/// The whole state.
#[derive(FromRef)]
pub struct AppState {
    /// Cloned out.
    pub pool: Pool,
    /// Copied out.
    pub name: &'static str,
}

fn main() {
    let state = AppState { pool: Pool(3), name: "app" };
    println!("{:?} {}", Pool::from_ref(&state), <&'static str>::from_ref(&state));
}
