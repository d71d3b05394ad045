//! `#[derive(TypedPath)]`: the path constant, the printed path of a value,
//! and extraction from a routed request, for the three struct shapes.
#![deny(warnings)]

use serde::Deserialize;
