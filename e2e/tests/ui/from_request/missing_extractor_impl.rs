use zelk::extract::Extension;
use zelk_macros::{FromRequest, FromRequestParts};

struct NotAnExtractor;

// A field that is no extractor is reported once, at its type, whichever way
// the field is extracted.
#[derive(FromRequestParts)]
struct FromParts {
    user: Extension<u32>,
    parts: NotAnExtractor,
}

#[derive(FromRequest)]
struct NotLast {
    split: NotAnExtractor,
    user: Extension<u32>,
}

#[derive(FromRequest)]
struct Last {
    user: Extension<u32>,
    whole: NotAnExtractor,
}

// The same when the derive and the item come from different hygiene
// contexts.
macro_rules! derive_from_request_parts {
    ($i:item) => {
        #[derive(::zelk_macros::FromRequestParts)]
        $i
    };
}

derive_from_request_parts! {
    struct MacroMade {
        user: Extension<u32>,
        macro_made: NotAnExtractor,
    }
}

fn main() {}
