// Packages and workspaces found as cargo finds them, and the edition a
// crate's files are lexed with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lexer/rules.hpp"

namespace zelk::expand_tool {

// "2015", "2018", "2021" or "2024".
std::optional<Edition> parse_edition(std::string_view year);

// Files outside any package are lexed as 2021 code.
inline constexpr Edition kLoneFileEdition = Edition::Rust2021;

// The edition of the crate in `crate_dir`: that of the package whose
// Cargo.toml is there (its `edition`, or its workspace's for
// `edition.workspace = true`, 2015 when it names none, as cargo has it), else
// kLoneFileEdition. False with a message for the user in `error` when the
// manifest names an edition there is none of.
bool crate_edition(const std::filesystem::path& crate_dir, Edition& edition, std::string& error);

// The Cargo.toml in `dir` or the nearest directory above it; nullopt when
// there is none up to the filesystem's root.
std::optional<std::filesystem::path> find_manifest_upward(const std::filesystem::path& dir);

struct PackageChoice {
  std::filesystem::path dir;             // the package's directory
  std::filesystem::path workspace_root;  // where cargo would run rustc from
};

// The package `manifest` (a Cargo.toml) stands for, or with `name` the
// workspace member of that name in the workspace `manifest` belongs to.
// Paths come back absolute. False with a message in `error`.
bool choose_package(const std::filesystem::path& manifest, const std::optional<std::string>& name,
                    PackageChoice& choice, std::string& error);

}  // namespace zelk::expand_tool
