//! Fixtures shared by the end-to-end tests of zelk_macros (see tests/).
