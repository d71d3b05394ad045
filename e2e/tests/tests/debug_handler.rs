//! Valid handlers under `#[debug_handler]`: with the `checks` feature their
//! checks compile (without a warning, under the strict lint sets), and with
//! or without it the functions behave the same.
#![deny(warnings)]
#![deny(clippy::all, clippy::pedantic)]
// Handlers are `async` whether they await or not.
#![allow(clippy::unused_async)]

use zelk::extract::{Extension, Json, Path, State};
use zelk::http::StatusCode;
use zelk::response::IntoResponse;
use zelk::test_support::{block_on, get};
use zelk_macros::{debug_handler, debug_middleware};

#[derive(Clone, Debug, PartialEq)]
struct AppState {
    greeting: &'static str,
}

#[derive(Clone, Debug, PartialEq)]
struct User(u64);

#[derive(serde::Deserialize)]
struct Payload {
    name: String,
}

#[debug_handler]
async fn no_arguments() -> &'static str {
    "hello"
}

#[debug_handler]
async fn nothing_returned() {}

#[debug_handler]
async fn one_argument(Path(id): Path<u32>) -> String {
    id.to_string()
}

#[debug_handler]
async fn inferred_state(State(state): State<AppState>, Json(body): Json<Payload>) -> String {
    format!("{}, {}", state.greeting, body.name)
}

#[debug_handler(state = AppState)]
async fn named_state(
    Path(id): Path<u64>,
    Extension(user): Extension<User>,
    State(state): State<AppState>,
    _again: State<AppState>,
    Json(body): Json<Payload>,
) -> Result<String, StatusCode> {
    if user.0 == id {
        Ok(format!("{} {}", state.greeting, body.name))
    } else {
        Err(StatusCode::FORBIDDEN)
    }
}

#[debug_handler(state = AppState,)]
async fn opaque_response(_: State<AppState>) -> impl IntoResponse {
    (StatusCode::CREATED, "made")
}

// Types from macro fragments arrive in invisible groups.
macro_rules! path_handler {
    ($name:ident, $ty:ty, $state:ty) => {
        #[debug_handler(state = $state)]
        async fn $name(Path(id): Path<$ty>, _state: State<$state>) -> String {
            id.to_string()
        }
    };
}
path_handler!(made_by_a_macro, u16, AppState);

// Names the checks would declare, spelled by the user: theirs stay theirs.
#[derive(Clone, Debug, PartialEq)]
struct T;
#[allow(non_upper_case_globals)]
const value: usize = 2;

#[debug_handler(state = T)]
async fn send_future(_state: State<T>, Path(response): Path<[u8; value]>) -> String {
    format!("{response:?}")
}

// Which arguments there are under `#[cfg]` is rustc's to decide.
#[debug_handler]
async fn conditional(#[cfg(not(test))] _never: NoSuchType, Path(id): Path<u32>) -> String {
    id.to_string()
}

#[debug_handler]
async fn conditional_opaque(#[cfg(test)] Path(id): Path<u32>) -> impl IntoResponse {
    id.to_string()
}

// `debug_middleware` stays a pass-through, with the checks too: a middleware
// is not a handler.
#[debug_middleware]
fn middleware(next: u32) -> u32 {
    next + 1
}

#[test]
fn handlers_keep_their_behaviour() {
    assert_eq!(block_on(no_arguments()), "hello");
    block_on(nothing_returned());
    assert_eq!(block_on(one_argument(Path(7))), "7");
    let state = AppState { greeting: "hi" };
    let payload = || {
        Json(Payload {
            name: "ann".to_owned(),
        })
    };
    assert_eq!(
        block_on(inferred_state(State(state.clone()), payload())),
        "hi, ann"
    );
    // User 3 asking for the path's id.
    let named_state_for = |id| {
        block_on(named_state(
            Path(id),
            Extension(User(3)),
            State(state.clone()),
            State(state.clone()),
            payload(),
        ))
    };
    assert_eq!(named_state_for(3), Ok("hi ann".to_owned()));
    assert_eq!(named_state_for(4), Err(StatusCode::FORBIDDEN));
    let response = block_on(opaque_response(State(state))).into_response();
    assert_eq!(response.status(), StatusCode::CREATED);
    assert_eq!(
        block_on(made_by_a_macro(Path(9), State(AppState { greeting: "" }))),
        "9"
    );
    assert_eq!(block_on(send_future(State(T), Path([1, 2]))), "[1, 2]");
    assert_eq!(middleware(1), 2);
    assert_eq!(block_on(conditional(Path(5))), "5");
    let response = block_on(conditional_opaque(Path(6))).into_response();
    assert_eq!(response.status(), StatusCode::OK);
    let _ = get("/");
}
