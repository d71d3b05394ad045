// Every argument but the last must be extracted from the request head, the
// last from the whole request: each one that is not is its own error, at its
// type.
use zelk::extract::{Json, Path, State};
use zelk_macros::debug_handler;

#[derive(Clone)]
struct AppState;

#[derive(Clone)]
struct OtherState;

struct NotAnExtractor;

#[debug_handler]
async fn middle(_id: Path<u32>, _x: NotAnExtractor, _body: String) {}

#[debug_handler]
async fn last(_id: Path<u32>, _x: NotAnExtractor) {}

// The body is taken whole, so only the last argument may read it.
#[debug_handler]
async fn body_not_last(Json(_body): Json<String>, Path(_id): Path<u32>) {}

// `state = T` wins over the `State<T>` arguments.
#[debug_handler(state = AppState)]
async fn other_state(State(_other): State<OtherState>) {}

fn main() {}
