//! The bridge's per-tree work: the host's input stream into the core's flat
//! records, and the core's output back into a host stream.
//!
//! This code runs once or more for every token of every expansion. The build
//! script compiles this directory on its own, optimised, as the library
//! `zelk_macros_tokens`; where that cannot be done it is compiled into the
//! crate as a module, with the same result.

extern crate proc_macro;

pub mod flat;
pub mod rebuild;
pub mod records;
