/*
 * Expands a root source file and, when its crate location is known, the files its `mod`
 * declarations lead to, depth first, into one Crate. For each declaration `visit` works out a
 * path, checks it for cycles and repeats, has the file read and expanded, then recurses into it.
 * Files are only appended, so an index into the list stays valid during the walk while a reference
 * may not. A declaration whose file is missing, ambiguous or circular leaves a diagnostic on the
 * declaring file, and the walk goes on with the next one.
 */
#include "zelk-expand/crate_walk.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <system_error>
#include <utility>

namespace zelk::expand_tool {
namespace {

namespace fs = std::filesystem;

// Where a module's children are looked for. A `name.rs` file keeps its name
// as `relative`: its `mod child;` lives in `dir/name/child.rs`.
struct ModuleDir {
  fs::path dir;
  std::optional<std::string> relative;
};

std::string quoted(const fs::path& p) {
  return "\"" + p.string() + "\"";
}

// Gives one spelling to a file reached through links or `..`, so that comparisons in `chain_` and
// `loaded_` match. When that fails, the path is compared as written.
fs::path canonical_or_self(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p : c;
}

bool file_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

class Walker {
 public:
  Walker(fs::path crate_dir, Edition edition, bool handler_checks)
      : crate_dir_(std::move(crate_dir)), edition_(edition), handler_checks_(handler_checks) {}

  // Moves the result out of the walker, so it can run only once. A root that fails to expand still
  // comes back, with its diagnostics and `io_error` set.
  Crate run(SourceFile root, bool follow) {
    const fs::path opened = root.name();
    std::string display = follow ? relative_name(opened, crate_dir_) : root.name();
    if (!add(std::move(root), std::move(display), {})) return std::move(crate_);
    if (follow) {
      // The root stays in the chain for the whole walk, so a declaration that leads back to it is
      // reported as circular.
      chain_.push_back(canonical_or_self(opened));
      visit(0, {opened.parent_path(), std::nullopt});
    }
    return std::move(crate_);
  }

 private:
  // Expands a file and appends it; false when it does not lex.
  bool add(SourceFile source, std::string display, std::vector<std::string> module) {
    // The file is appended before it is expanded, so one that fails keeps its place in the list
    // along with its diagnostics.
    crate_.files.push_back({std::move(source), std::move(display), std::move(module), {}, {}});
    CrateFile& f = crate_.files.back();
    auto expansion =
        expand_source(f.source, std::numeric_limits<std::size_t>::max(), edition_, handler_checks_);
    if (!expansion) {
      f.diagnostics = diagnostics_of(expansion.error(), f.source);
      crate_.io_error = true;
      return false;
    }
    f.expansion = std::move(*expansion);
    return true;
  }

  void warn(std::size_t file, const ModDecl& decl, Level level, std::string message,
            std::vector<std::string> help = {}) {
    CrateFile& f = crate_.files[file];
    Diagnostic d;
    d.message = std::move(message);
    d.byte_start = f.source.range(decl.first).first;
    d.byte_end = f.source.range(decl.last).second;
    // Keeps the range from running backwards: if the last token ends before the first begins, it
    // becomes empty at the start.
    if (d.byte_end < d.byte_start) d.byte_end = d.byte_start;
    d.level = level;
    d.help = std::move(help);
    f.diagnostics.push_back(std::move(d));
  }

  // Follows the declarations of file `index`, whose children are looked for
  // from `here`.
  void visit(std::size_t index, const ModuleDir& here) {
    // Copies: the files vector grows below.
    const std::vector<ModDecl> decls = crate_.files[index].expansion.mod_decls;
    const std::vector<std::string> parent_module = crate_.files[index].module;
    for (const ModDecl& decl : decls) {
      ModuleDir at = here;
      std::vector<std::string> module = parent_module;
      for (const InlineModule& m : decl.inside) {
        if (m.path_attr && m.path_attr->find('\0') == std::string::npos) {
          // On an inline module, `#[path]` names its directory.
          at = {at.dir / *m.path_attr, std::nullopt};
        } else {
          // The file's own name is added once, before the outermost inline module. In `src/a.rs`,
          // `mod b { mod c; }` starts from `src` with `a` pending, moves to `src/a/b`, and finds
          // `c` at `src/a/b/c.rs`.
          if (at.relative) at.dir /= *std::exchange(at.relative, std::nullopt);
          at.dir /= m.name;
        }
        module.push_back(m.name);
      }
      module.push_back(decl.name);

      fs::path file;
      ModuleDir child;
      if (decl.path_attr) {
        // A pending `relative` is left out here: `#[path = "x.rs"] mod c;` in `src/a.rs` means
        // `src/x.rs`. An absolute path replaces `at.dir` altogether.
        file = at.dir / *decl.path_attr;
        // A NUL would cut the name short on its way to the system.
        if (decl.path_attr->find('\0') != std::string::npos || !file_exists(file)) {
          warn(index, decl, Level::Warning, "file not found for module `" + decl.name + "`",
               {"no file at " + quoted(file) + ", which its `#[path]` names"});
          continue;
        }
        // A file named by `#[path]` is a `mod.rs` file to its own children.
        child = {file.parent_path(), std::nullopt};
      } else {
        // For `mod c;` in `src/a.rs` the candidates are `src/a/c.rs` and `src/a/c/mod.rs`; from a
        // `mod.rs` or the root the prefix is empty.
        const std::string prefix = at.relative ? *at.relative + "/" : "";
        const fs::path primary = at.dir / (prefix + decl.name + ".rs");
        const fs::path secondary = at.dir / (prefix + decl.name) / "mod.rs";
        const bool has_primary = file_exists(primary);
        const bool has_secondary = file_exists(secondary);
        if (has_primary && has_secondary) {
          warn(index, decl, Level::Warning,
               "file for module `" + decl.name + "` found at both " + quoted(primary) + " and " +
                   quoted(secondary),
               {"delete or rename one of them to remove the ambiguity"});
          continue;
        }
        if (!has_primary && !has_secondary) {
          warn(index, decl, Level::Warning, "file not found for module `" + decl.name + "`",
               {"to create the module `" + decl.name + "`, create file " + quoted(primary) +
                " or " + quoted(secondary)});
          continue;
        }
        file = has_primary ? primary : secondary;
        // `src/a/c.rs` passes on `src/a` with `c` pending, while `src/a/c/mod.rs` passes on
        // `src/a/c` alone, so both look for children in the same directory.
        child = {file.parent_path(), has_primary ? std::optional(decl.name) : std::nullopt};
      }

      // This check has to come before the `loaded_` test: an ancestor below the root is in that
      // set too, and the cycle would be skipped without a warning.
      const fs::path canonical = canonical_or_self(file);
      bool circular = false;
      for (const fs::path& p : chain_) circular = circular || p == canonical;
      if (circular) {
        std::string cycle;
        for (const fs::path& p : chain_) cycle += relative_name(p, crate_dir_) + " -> ";
        warn(index, decl, Level::Warning,
             "circular modules: " + cycle + relative_name(canonical, crate_dir_));
        continue;
      }
      // The chain counts the root as well. Stopping before the insertion into `loaded_` lets a
      // shorter route still load the file later.
      if (chain_.size() >= static_cast<std::size_t>(kMaxModDepth)) {
        warn(index, decl, Level::Warning,
             "module `" + decl.name + "` is nested too deeply to be followed");
        continue;
      }
      // A file reached a second time: its derives are in the output already.
      if (!loaded_.insert(canonical).second) continue;

      std::string text;
      std::string reason;
      // The path is in `loaded_` by now, so a file that fails to read or expand isn't tried again
      // through another declaration.
      if (!read_file(file, text, reason)) {
        warn(index, decl, Level::Error, "couldn't read " + quoted(file) + ": " + reason);
        crate_.io_error = true;
        continue;
      }
      // Taken before `add` appends, this is the index the new file will have.
      const std::size_t child_index = crate_.files.size();
      if (!add(SourceFile(file.string(), std::move(text)), relative_name(file, crate_dir_),
               std::move(module))) {
        continue;
      }
      // Pushed only around the recursion, so the chain holds ancestors and not siblings.
      chain_.push_back(canonical);
      visit(child_index, child);
      chain_.pop_back();
    }
  }

  fs::path crate_dir_;
  Edition edition_;
  bool handler_checks_;
  Crate crate_;
  std::vector<fs::path> chain_;  // the files from the root to the one being read
  std::set<fs::path> loaded_;    // every module file read so far
};

}  // namespace

bool read_file(const fs::path& path, std::string& text, std::string& error) {
  std::error_code ec;
  // Tested first because on some systems a directory opens as a stream and fails only when read.
  if (fs::is_directory(path, ec)) {
    error = "Is a directory";
    return false;
  }
  // Cleared so that an error left by an earlier call isn't reported as the reason for this one.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = errno ? std::strerror(errno) : "cannot open";
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "read error";
    return false;
  }
  // Keeps the length and each byte offset within 32 bits.
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
    error = "too large";
    return false;
  }
  return true;
}

Crate load_crate(SourceFile root, const std::optional<CrateRoot>& location, Edition edition,
                 bool handler_checks) {
  // Without a location the crate directory is empty, which does no harm: it is used only when
  // modules are followed.
  Walker walker(location ? location->dir : fs::path(), edition, handler_checks);
  return walker.run(std::move(root), location.has_value());
}

}  // namespace zelk::expand_tool
