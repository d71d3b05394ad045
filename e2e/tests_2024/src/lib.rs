//! Nothing but its tests (see tests/): generated code read in edition 2024.
