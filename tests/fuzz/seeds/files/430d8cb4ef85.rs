use zelk::extract::{FromRequestParts, State};
use zelk_macros::FromRequestParts;

#[derive(Clone)]
struct AppState;

#[derive(Clone)]
struct OtherState;

#[derive(FromRequestParts)]
struct Extractor {
    app: State<AppState>,
}

fn needs_extractor_for<S, T: FromRequestParts<S>>() {}

fn main() {
    needs_extractor_for::<AppState, Extractor>();
    needs_extractor_for::<OtherState, Extractor>();
}
