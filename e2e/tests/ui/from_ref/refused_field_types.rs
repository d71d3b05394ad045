// A field type the compiler refuses in a field gets no implementation, so
// each such field is reported once, by the compiler, as without the derive;
// the other fields are still projected.
use zelk::extract::FromRef;
use zelk_macros::FromRef;

#[derive(FromRef)]
pub struct AppState {
    pub handler: impl Fn(),
    pub name: &'static str,
}

#[derive(FromRef)]
pub struct Placeholder(pub Vec<_>, pub u8);

macro_rules! state_with {
    ($t:ty) => {
        #[derive(FromRef)]
        pub struct MacroMade {
            pub items: $t,
            pub count: u16,
        }
    };
}

state_with!(Box<dyn Iterator<Item = impl Copy>>);

fn check(a: &AppState, p: &Placeholder, m: &MacroMade) -> (&'static str, u8, u16) {
    (<&str>::from_ref(a), u8::from_ref(p), u16::from_ref(m))
}

fn main() {
    let _ = check;
}
