// `#[from_ref(...)]` belongs on fields: on the struct it is one error at the
// attribute, and nothing is written.
use zelk_macros::FromRef;

#[derive(FromRef)]
#[from_ref(skip)]
pub struct AppState {
    pub name: &'static str,
}

macro_rules! skipped_state {
    ($name:ident) => {
        #[derive(FromRef)]
        #[from_ref(skip)]
        pub struct $name {
            pub count: u8,
        }
    };
}

skipped_state!(MacroMade);

fn main() {}
