// What the tool reads of a Cargo.toml: a package's name, edition and library
// path, and a workspace's members and inherited edition. A small reader of
// the TOML that manifests are written in; what it cannot read it skips a
// line at a time, as the keys it needs are plain ones.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::expand_tool {

struct Manifest {
  bool has_package = false;  // a `[package]` table
  std::optional<std::string> name;
  std::optional<std::string> edition;            // `package.edition` as written
  bool edition_from_workspace = false;           // `edition.workspace = true`
  std::optional<std::string> workspace_path;     // `package.workspace`
  std::optional<std::string> lib_path;           // `lib.path`
  bool has_workspace = false;                    // a `[workspace]` table
  std::vector<std::string> members;              // `workspace.members`, globs as written
  std::vector<std::string> exclude;              // `workspace.exclude`
  std::optional<std::string> workspace_edition;  // `workspace.package.edition`
};

Manifest parse_manifest(std::string_view text);

// Reads and parses `path`; false with the system's reason in `error`.
bool read_manifest(const std::filesystem::path& path, Manifest& manifest, std::string& error);

}  // namespace zelk::expand_tool
