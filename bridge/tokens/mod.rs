//! The bridge's per-tree work: the host's input stream into the core's flat
//! records, and the core's output back into a host stream.
//!
//! This code runs once or more for every token of every expansion; a
//! user's debug profile compiles it unoptimised unless the profile override
//! of bridge/README.md asks otherwise.

pub mod flat;
pub mod rebuild;
pub mod records;
