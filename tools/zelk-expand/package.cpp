/*
 * Answers which package a manifest and optional name select, which directory is its workspace's
 * root, and which edition a crate's sources use. choose_package and crate_edition both read the
 * manifest first, then let workspace_root climb to the manifest that governs it. Member globs are
 * turned into candidate directories by expand_member, and the first candidate that qualifies wins.
 * Paths go through absolute_normal before they are climbed or compared, since both work on the
 * text of the path. Failures come back as false with a message for the user.
 */
#include "zelk-expand/package.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "zelk-expand/crate_root.hpp"
#include "zelk-expand/manifest.hpp"

namespace zelk::expand_tool {
namespace {

namespace fs = std::filesystem;

// Works on the text alone, so symlinks stay unresolved and the path need not exist. A bare root
// such as `/` keeps its slash, because it has no relative part to strip.
fs::path absolute_normal(const fs::path& p) {
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  if (ec) a = p;
  a = a.lexically_normal();
  if (a.filename().empty() && a.has_relative_path()) a = a.parent_path();  // "a/b/" -> "a/b"
  return a;
}

// `*` and `?` of a workspace's member globs, within one path component.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  // `star` is the last `*` seen and `resume` the place in the name where its match ends so far. On
  // a mismatch the star takes one more character and matching restarts behind it: `a*c` on `abcc`
  // fails at `b`, then at the end of the pattern with one `c` left, and succeeds with the star
  // holding `bc`.
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The directories a member pattern such as `crates/*` names under `root`.
std::vector<fs::path> expand_member(const fs::path& root, const std::string& pattern) {
  std::vector<fs::path> found{root};
  for (const fs::path& part : fs::path(pattern)) {
    const std::string s = part.string();
    std::vector<fs::path> next;
    for (const fs::path& dir : found) {
      // Literal components are appended without a look at the disk; choose_package later drops
      // candidates that have no Cargo.toml.
      if (s.find_first_of("*?") == std::string::npos) {
        next.push_back(dir / part);
        continue;
      }
      std::error_code ec;
      std::vector<fs::path> matches;
      // A directory that can't be opened or read further ends the loop without an error, so it
      // adds no more matches.
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && wildcard_match(s, it->path().filename().string())) {
          matches.push_back(it->path());
        }
      }
      // Directory iteration has no specified order; sorting keeps the order of candidates stable
      // between runs.
      std::sort(matches.begin(), matches.end());
      next.insert(next.end(), matches.begin(), matches.end());
    }
    found = std::move(next);
  }
  return found;
}

// The root directory of the workspace the package in `dir` belongs to: the
// one its `package.workspace` names, else the nearest directory from `dir`
// upward whose manifest has a `[workspace]`; `dir` itself when none has.
fs::path workspace_root(const fs::path& dir, const Manifest& m) {
  if (m.has_workspace) return dir;
  if (m.workspace_path) return absolute_normal(dir / *m.workspace_path);
  // `dir` must be absolute for the climb to reach the filesystem's root, which is itself checked
  // before the loop ends. A manifest that can't be read is passed over like one without a
  // workspace.
  for (fs::path up = dir; up.has_relative_path();) {
    up = up.parent_path();
    Manifest above;
    std::string ignored;
    if (is_file(up / "Cargo.toml") && read_manifest(up / "Cargo.toml", above, ignored) &&
        above.has_workspace) {
      return up;
    }
  }
  return dir;
}

}  // namespace

std::optional<Edition> parse_edition(std::string_view year) {
  if (year == "2015") return Edition::Rust2015;
  if (year == "2018") return Edition::Rust2018;
  if (year == "2021") return Edition::Rust2021;
  if (year == "2024") return Edition::Rust2024;
  return std::nullopt;
}

bool crate_edition(const fs::path& crate_dir, Edition& edition, std::string& error) {
  edition = kLoneFileEdition;
  const fs::path path = crate_dir / "Cargo.toml";
  Manifest m;
  // This case counts as success, so the message read_manifest may have left has to be cleared.
  if (!is_file(path) || !read_manifest(path, m, error) || !m.has_package) {
    error.clear();
    return true;
  }
  std::optional<std::string> written = m.edition;
  fs::path from = path;
  if (m.edition_from_workspace) {
    const fs::path root = workspace_root(absolute_normal(crate_dir), m);
    from = root / "Cargo.toml";
    Manifest ws;
    // When no workspace was found, `root` is the crate's own directory and its manifest is read
    // again here.
    if (!read_manifest(from, ws, error) || !ws.workspace_edition) {
      error = "`" + path.string() + "` inherits its edition from a workspace that sets none";
      return false;
    }
    written = ws.workspace_edition;
  }
  if (!written) {
    edition = Edition::Rust2015;
    return true;
  }
  if (auto e = parse_edition(*written)) {
    edition = *e;
    return true;
  }
  // `from` is the manifest the value was written in, which for an inherited edition is the
  // workspace's.
  error =
      "unknown edition `" + *written + "` in `" + from.string() + "` (2015, 2018, 2021 or 2024)";
  return false;
}

std::optional<fs::path> find_manifest_upward(const fs::path& dir) {
  for (fs::path up = absolute_normal(dir);; up = up.parent_path()) {
    if (is_file(up / "Cargo.toml")) return up / "Cargo.toml";
    if (!up.has_relative_path()) return std::nullopt;
  }
}

bool choose_package(const fs::path& manifest, const std::optional<std::string>& name,
                    PackageChoice& choice, std::string& error) {
  const fs::path path = absolute_normal(manifest);
  const fs::path dir = path.parent_path();
  Manifest m;
  if (!read_manifest(path, m, error)) {
    error = "cannot read `" + manifest.string() + "`: " + error;
    return false;
  }
  // A manifest without a package is taken as the root itself, with no search above it.
  const fs::path root = m.has_package ? workspace_root(dir, m) : dir;
  if (!name) {
    if (!m.has_package) {
      error = "manifest path `" + manifest.string() +
              "` is a virtual manifest, but this command requires running against an actual "
              "package in this workspace (name one with -p)";
      return false;
    }
    choice = {dir, root};
    return true;
  }
  // The root's own package, then the members in the order they are listed.
  Manifest root_manifest;
  if (root == dir) {
    root_manifest = m;
  } else if (!read_manifest(root / "Cargo.toml", root_manifest, error)) {
    // With an unreadable root manifest there are no members or excludes, and the package in `dir`
    // is the one candidate left.
    root_manifest = {};
  }
  std::vector<fs::path> candidates;
  if (root_manifest.has_package) candidates.push_back(root);
  for (const std::string& pattern : root_manifest.members) {
    for (fs::path& p : expand_member(root, pattern)) candidates.push_back(absolute_normal(p));
  }
  // The starting package can be chosen by name even if the root doesn't list it as a member. A
  // directory that appears twice does no harm, as the first match returns.
  if (root != dir && m.has_package) candidates.push_back(dir);
  for (const fs::path& candidate : candidates) {
    bool excluded = false;
    for (const std::string& e : root_manifest.exclude) {
      excluded = excluded || candidate == absolute_normal(root / e);
    }
    Manifest member;
    std::string ignored;
    if (excluded || !is_file(candidate / "Cargo.toml") ||
        !read_manifest(candidate / "Cargo.toml", member, ignored) || !member.has_package ||
        member.name != name) {
      continue;
    }
    choice = {candidate, root};
    return true;
  }
  error = "package `" + *name + "` not found in workspace `" + root.string() + "`";
  return false;
}

}  // namespace zelk::expand_tool
