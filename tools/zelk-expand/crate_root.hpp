// Where a crate starts: its root module file, and the crate directory that
// the tool names files relative to.
#pragma once

#include <filesystem>
#include <string>

namespace zelk::expand_tool {

struct CrateRoot {
  std::filesystem::path file;  // the root module, as the user would open it
  std::filesystem::path dir;   // the directory with the Cargo.toml, else the root file's own
};

// `arg` is a source file, whose crate directory is the nearest one upward
// with a Cargo.toml, or a directory with a Cargo.toml, whose root is its
// `[lib] path`, `src/lib.rs` or `src/main.rs`. On failure, returns false
// with a message for the user in `error`.
bool find_crate_root(const std::string& arg, CrateRoot& root, std::string& error);

// Whether `p` is a regular file (through links); false where it cannot be
// told.
bool is_file(const std::filesystem::path& p);

// `path` relative to `dir`, both made absolute first; `path` itself when
// they share no root.
std::string relative_name(const std::filesystem::path& path, const std::filesystem::path& dir);

}  // namespace zelk::expand_tool
