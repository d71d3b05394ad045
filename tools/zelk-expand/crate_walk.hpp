// The files of a crate, found as rustc finds them: from the root module, each
// `mod name;` leads to `name.rs` or `name/mod.rs` in the module's directory
// (below `parent/` when the parent is a `parent.rs` file), or to the file its
// `#[path = "..."]` names, relative to the declaring file's directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zelk-expand/crate_root.hpp"
#include "zelk-expand/diagnostics.hpp"
#include "zelk-expand/expand_file.hpp"
#include "zelk-expand/source_file.hpp"

namespace zelk::expand_tool {

struct CrateFile {
  SourceFile source;                // named by the path it was opened with, as rustc names it
  std::string display_name;         // relative to the crate directory
  std::vector<std::string> module;  // the module's path from the crate root
  FileExpansion expansion;
  // In this file: lexing errors, and modules it declares that were not
  // followed (missing, ambiguous, circular, unreadable).
  std::vector<Diagnostic> diagnostics;
};

struct Crate {
  std::vector<CrateFile> files;  // the root first, then depth first in declaration order
  bool io_error = false;         // a file could not be read or lexed
};

// Expands `root` and, when `location` is given, every module file it leads to
// (standard input has no directory to look in), lexing each by `edition`'s
// rules. Module files nested deeper than kMaxModDepth are not followed.
// `handler_checks`: as in expand_source.
Crate load_crate(SourceFile root, const std::optional<CrateRoot>& location,
                 Edition edition = Edition::Rust2021, bool handler_checks = false);

// Reads a whole file; false with the system's reason in `error`.
bool read_file(const std::filesystem::path& path, std::string& text, std::string& error);

}  // namespace zelk::expand_tool
