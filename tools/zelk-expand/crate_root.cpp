/*
 * Resolves a path to a crate's root module file and directory, and names files relative to such a
 * directory. A directory argument must hold a Cargo.toml, and its root file is then searched for;
 * a source file is taken as it stands, and only its crate directory is looked up. Filesystem
 * queries report through error codes, so a path that can't be examined counts as no file.
 */
#include "zelk-expand/crate_root.hpp"

#include <system_error>

#include "zelk-expand/manifest.hpp"

namespace zelk::expand_tool {
namespace fs = std::filesystem;

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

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
    Manifest m;
    std::string ignored;
    // An unreadable manifest isn't reported: its message is dropped and the default locations are
    // tried.
    if (read_manifest(manifest, m, ignored) && m.lib_path) {
      root.file = (given / *m.lib_path).lexically_normal();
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
    // The parent of `/` is `/` itself, so without this exit the climb would never end.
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
