// The tool's program, shared by the C++ `main` of the CMake build and the
// Rust `main`s of the tool's cargo package, which call it through C linkage.
#pragma once

extern "C" {

// `argv[0]` is the program's name. With `cargo_subcommand` nonzero the
// program is `cargo zelk-expand` (cargo passes the subcommand's name as the
// first argument, which is skipped). Returns the exit status.
int zelk_expand_main(int argc, const char* const* argv, int cargo_subcommand) noexcept;
}
