#include "zelk-expand/crate_root.hpp"

#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

namespace zelk::expand_tool {
namespace {

namespace fs = std::filesystem;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// The `path` key of the `[lib]` table, when written as a plain one-line
// string; anything fancier falls back to the default layout.
std::optional<std::string> lib_path(const fs::path& manifest) {
  std::ifstream in(manifest);
  std::string line;
  bool in_lib = false;
  while (std::getline(in, line)) {
    std::string_view l = trim(line);
    if (!l.empty() && l.front() == '[') {
      in_lib = l == "[lib]";
      continue;
    }
    if (!in_lib || l.substr(0, 4) != "path") continue;
    l = trim(l.substr(4));
    if (l.empty() || l.front() != '=') continue;
    l = trim(l.substr(1));
    if (auto hash = l.find(" #"); hash != std::string_view::npos) l = trim(l.substr(0, hash));
    if (l.size() >= 2 && (l.front() == '"' || l.front() == '\'') && l.back() == l.front() &&
        l.substr(1, l.size() - 2).find_first_of("\"'\\") == std::string_view::npos) {
      return std::string(l.substr(1, l.size() - 2));
    }
  }
  return std::nullopt;
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

bool find_crate_root(const std::string& arg, CrateRoot& root, std::string& error) {
  std::error_code ec;
  const fs::path given(arg);
  if (fs::is_directory(given, ec)) {
    // The root file's name is the tool's own making here: `./src/lib.rs` is
    // named `src/lib.rs`, as cargo names it.
    const fs::path manifest = given / "Cargo.toml";
    if (!is_file(manifest)) {
      error = "`" + arg + "` is a directory without a Cargo.toml";
      return false;
    }
    root.dir = given;
    if (auto lib = lib_path(manifest)) {
      root.file = (given / *lib).lexically_normal();
      if (!is_file(root.file)) {
        error = "`" + root.file.string() + "`, the `[lib] path` of `" + manifest.string() +
                "`, is not a file";
        return false;
      }
      return true;
    }
    for (const char* candidate : {"src/lib.rs", "src/main.rs"}) {
      root.file = (given / candidate).lexically_normal();
      if (is_file(root.file)) return true;
    }
    error = "the crate in `" + arg + "` has neither src/lib.rs nor src/main.rs";
    return false;
  }
  root.file = given;
  root.dir = given.parent_path();
  fs::path dir = fs::absolute(given, ec).parent_path();
  if (ec) return true;
  for (;;) {
    if (is_file(dir / "Cargo.toml")) {
      root.dir = dir;
      return true;
    }
    if (!dir.has_relative_path()) return true;  // the filesystem root
    dir = dir.parent_path();
  }
}

std::string relative_name(const fs::path& path, const fs::path& dir) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec).lexically_normal();
  fs::path d = fs::absolute(dir.empty() ? fs::path(".") : dir, ec).lexically_normal();
  if (d.filename().empty() && d.has_relative_path()) d = d.parent_path();  // "a/b/" -> "a/b"
  fs::path rel = p.lexically_relative(d);
  return rel.empty() ? path.string() : rel.string();
}

}  // namespace zelk::expand_tool
