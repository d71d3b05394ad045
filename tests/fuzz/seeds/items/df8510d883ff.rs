//! `#[derive(FromRequest)]` and `#[derive(FromRequestParts)]` used for real:
//! field-by-field structs, structs and enums extracted through another
//! extractor, custom rejections and the state type the implementation is for.
#![deny(warnings)]

use std::sync::Arc;
