// The state type: two different `State<T>` arguments need `state = ...`;
// the only argument is `state`, given once.
use zelk::extract::State;
use zelk_macros::debug_handler;

#[derive(Clone)]
struct AppState;

#[derive(Clone)]
struct OtherState;

#[debug_handler]
async fn two_states(_a: State<AppState>, _b: State<OtherState>) {}

#[debug_handler(stat = AppState)]
async fn unknown_key(_a: State<AppState>) {}

#[debug_handler(state = AppState, state = AppState)]
async fn twice(_a: State<AppState>) {}

#[debug_handler(state AppState)]
async fn no_equals(_a: State<AppState>) {}

fn main() {}
