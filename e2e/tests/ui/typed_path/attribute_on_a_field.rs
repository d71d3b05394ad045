// `#[typed_path(...)]` belongs on the struct: on a field it is one error at
// the attribute, also where the struct has no path of its own.
use serde::Deserialize;
use zelk_macros::TypedPath;

#[derive(TypedPath, Deserialize)]
#[typed_path("/items/:id")]
pub struct Item {
    #[typed_path("/other")]
    pub id: u32,
}

#[derive(TypedPath, Deserialize)]
pub struct OnlyOnAField(#[typed_path("/:id")] pub u32);

macro_rules! path_on_field {
    ($p:literal) => {
        #[derive(TypedPath, Deserialize)]
        #[typed_path("/made/:id")]
        pub struct MacroMade {
            #[typed_path($p)]
            pub id: u32,
        }
    };
}

path_on_field!("/x");

fn main() {}
