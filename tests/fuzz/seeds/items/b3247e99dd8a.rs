//! `#[derive(FromRef)]` on real state structs: every field projected out of
//! the whole state, used directly and through `State<T>`.
#![deny(warnings)]

use std::cell::Cell;
