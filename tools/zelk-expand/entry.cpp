// zelk-expand [OPTIONS] PATH, cargo zelk-expand [OPTIONS] [PATH]
//
// Expands the zelk derives of a Rust crate, or of one of its items: the
// generated code on standard output (through rustfmt when it is there), one
// diagnostic per compile error on standard error. Exit status 0 without
// errors, 1 when a derive reported one, 2 for usage, file or lexing errors.
#include "zelk-expand/entry.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "zelk-expand/crate_root.hpp"
#include "zelk-expand/crate_walk.hpp"
#include "zelk-expand/diagnostics.hpp"
#include "zelk-expand/item_path.hpp"
#include "zelk-expand/options.hpp"
#include "zelk-expand/package.hpp"
#include "zelk-expand/pretty.hpp"
#include "zelk-expand/rustfmt.hpp"

#ifndef ZELK_EXPAND_VERSION
// Used when the build does not define a version. The value has to be a string literal, since run
// joins it to its neighbours at compile time.
#define ZELK_EXPAND_VERSION "unknown"
#endif

namespace {

using namespace zelk::expand_tool;
using zelk::Edition;

constexpr std::string_view kUsage =
    "usage: zelk-expand [--item PATH] [--error-format=human|short|json] [--color=auto|always|never]"
    " [--no-rustfmt] PATH\n"
    "       (PATH: a crate's root file, a crate directory or - for standard input; see --help)\n";

constexpr std::string_view kCargoUsage =
    "usage: cargo zelk-expand [--item PATH] [--manifest-path FILE] [-p NAME] [--edition YEAR]\n"
    "       [--error-format=human|short|json] [--color=auto|always|never] [--no-rustfmt] [PATH]\n"
    "       (see --help)\n";

// Returns the exit status, so that run can return the call directly. package_input and load drop
// the value and return nullopt, which run turns into the same status 2.
int usage_error(const Options& options, std::string_view message) {
  std::cerr << "error: " << message << "\n" << (options.cargo_subcommand ? kCargoUsage : kUsage);
  return 2;
}

// In package mode, the package cargo would pick: the current directory
// becomes its workspace's root, as for rustc under cargo, and the returned
// input names the package's directory from there. nullopt after reporting a
// usage error.
std::optional<std::string> package_input(const Options& options) {
  namespace fs = std::filesystem;
  // The overloads taking an error_code are used throughout, so that file system failures become
  // usage errors instead of exceptions.
  std::error_code ec;
  fs::path manifest;
  if (options.manifest_path) {
    manifest = *options.manifest_path;
    // The name is checked before the file's existence, so a wrong name gets this message whether
    // or not the file exists.
    if (manifest.filename() != "Cargo.toml") {
      usage_error(options, "the manifest-path must be a path to a Cargo.toml file");
      return std::nullopt;
    }
    if (!fs::is_regular_file(manifest, ec)) {
      usage_error(options, "manifest path `" + *options.manifest_path + "` does not exist");
      return std::nullopt;
    }
  } else {
    // If the current directory cannot be determined, the search is skipped and the failure is
    // reported as a missing manifest.
    const fs::path cwd = fs::current_path(ec);
    auto found = ec ? std::nullopt : find_manifest_upward(cwd);
    if (!found) {
      usage_error(options,
                  "could not find `Cargo.toml` in `" + cwd.string() + "` or any parent directory");
      return std::nullopt;
    }
    manifest = *found;
  }
  PackageChoice choice;
  std::string error;
  // Has to run before the change of directory below, because a relative manifest path refers to
  // the directory the tool was started in.
  if (!choose_package(manifest, options.package, choice, error)) {
    usage_error(options, error);
    return std::nullopt;
  }
  // This changes the directory of the whole process: relative paths used from here on start at the
  // workspace root.
  fs::current_path(choice.workspace_root, ec);
  if (ec) {
    usage_error(options, "cannot enter `" + choice.workspace_root.string() + "`: " + ec.message());
    return std::nullopt;
  }
  // Compares the paths as text, without touching the disk. With the root `/w`, `/w/crates/a` gives
  // `crates/a` and `/w` itself gives `.`. The result is empty when no relative path can be formed,
  // and then the directory is used as it stands.
  const fs::path rel = choice.dir.lexically_relative(choice.workspace_root);
  return rel.empty() ? choice.dir.string() : rel.string();
}

// The crate as PATH names it, lexed by `options.edition` or the package's
// own; nullopt after reporting a usage or I/O error.
std::optional<Crate> load(const std::string& input, const Options& options, Edition& edition) {
  // `edition` is also a result: run passes it on to rustfmt. Standard input has no package to ask,
  // so it keeps this value.
  edition = options.edition.value_or(kLoneFileEdition);
  std::string text;
  if (input == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
      usage_error(options, "cannot read standard input");
      return std::nullopt;
    }
    // Byte offsets into the text, including the one at its end, are held in 32 bits.
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
      usage_error(options, "`<stdin>` is too large");
      return std::nullopt;
    }
    return load_crate(SourceFile("<stdin>", std::move(text)), std::nullopt, edition,
                      options.handler_checks);
  }
  CrateRoot root;
  std::string error;
  if (!find_crate_root(input, root, error)) {
    usage_error(options, error);
    return std::nullopt;
  }
  // An edition given as an option wins, and the package's own is then not even looked up, so a
  // failure to find it cannot stop the run.
  if (!options.edition && !crate_edition(root.dir, edition, error)) {
    usage_error(options, error);
    return std::nullopt;
  }
  if (!read_file(root.file, text, error)) {
    usage_error(options, "cannot read `" + root.file.string() + "`: " + error);
    return std::nullopt;
  }
  return load_crate(SourceFile(root.file.string(), std::move(text)), root, edition,
                    options.handler_checks);
}

// Paths inside a file start at that file's module. Module `routes` and path `users::UserPath` give
// `routes::users::UserPath`, the form `--item` is compared with.
std::vector<std::string> full_path(const CrateFile& file, const std::vector<std::string>& path) {
  std::vector<std::string> out = file.module;
  out.insert(out.end(), path.begin(), path.end());
  return out;
}

// A file name as a line comment: line breaks in it would end the comment.
std::string comment_line(const std::string& name) {
  std::string out = "// ";
  for (char c : name) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out + "\n";
}

// Lists the derives for a message, leaving out macros of other kinds. Three names come out as `A,
// B or C`: nothing before the first, ` or ` before the last and a comma before the others.
std::string derive_names() {
  std::string out;
  std::vector<std::string_view> names;
  for (const zelk::MacroDecl& m : zelk::kMacros) {
    if (m.kind == zelk::MacroKind::Derive) names.push_back(m.name);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

// Bad options, an unknown item or a failed load return early. Past those points code and
// diagnostics are collected in strings and written at the very end, because rustfmt needs the
// complete code and may add a warning of its own.
int run(int argc, const char* const* argv, bool cargo_subcommand) {
  Options options;
  // Set before parsing, since usage_error picks its usage text by it.
  options.cargo_subcommand = cargo_subcommand;
  // cargo runs `cargo-zelk-expand zelk-expand ARGS...` for `cargo zelk-expand ARGS...`.
  int skip = 1;
  // The name is skipped only if present, so starting the subcommand's program directly, without
  // it, works too.
  if (cargo_subcommand && argc > 1 && std::string_view(argv[1]) == "zelk-expand") skip = 2;
  std::string error;
  if (!parse_options(argc - skip, argv + skip, options, error)) return usage_error(options, error);
  if (options.action == Options::Action::Help) {
    std::cout << help_text(cargo_subcommand);
    return 0;
  }
  if (options.action == Options::Action::Version) {
    std::cout << "zelk-expand " ZELK_EXPAND_VERSION "\n";
    return 0;
  }
  // Color depends on descriptor 2, standard error, because only the diagnostics are colored.
  // Redirecting the generated code does not change it.
  const Style style{use_color(options.color, ::isatty(2) == 1, std::getenv("NO_COLOR"))};
  const ErrorFormat format = options.format;

  std::optional<std::vector<std::string>> wanted;
  if (options.item) {
    // Checked before any file is read, so a malformed path fails at once.
    wanted = parse_item_path(*options.item);
    if (!wanted) {
      return usage_error(options,
                         "`" + *options.item + "` is not a path such as `routes::users::UserPath`");
    }
  }

  std::optional<std::string> input = options.input;
  // package_input has already reported its failure. It has to come before load, which resolves the
  // returned directory from the workspace root.
  if (options.package_mode() && !(input = package_input(options))) return 2;
  Edition edition = kLoneFileEdition;
  std::optional<Crate> loaded = load(*input, options, edition);
  if (!loaded) return 2;
  const Crate& crate = *loaded;

  // `--item`: the path must name a type or a module of the crate.
  bool wanted_module = false;
  if (wanted) {
    const std::string name = join_path(*wanted);
    std::vector<std::string> known;
    bool found = false;
    for (const CrateFile& f : crate.files) {
      for (const NamedItem& item : f.expansion.items) {
        std::vector<std::string> path = full_path(f, item.path);
        if (path == *wanted) {
          found = true;
          // The search goes on after a match: `known` needs all names for the suggestions, and if
          // one path names both a type and a module, it is treated as a module.
          wanted_module = wanted_module || item.is_module;
        }
        known.push_back(join_path(path));
      }
    }
    if (!found) {
      std::string out;
      // The walk's findings are printed as well, since a module that was not followed may be the
      // reason the name is unknown.
      for (const CrateFile& f : crate.files) {
        for (const Diagnostic& d : f.diagnostics) out += render(d, f.source, format, style);
      }
      std::vector<std::string> help;
      std::vector<std::string> nearest = nearest_names(name, known);
      if (nearest.empty()) {
        help.push_back("the crate has no struct, enum, union or module");
      } else {
        std::string list;
        for (const std::string& n : nearest) list += (list.empty() ? "`" : ", `") + n + "`";
        help.push_back("the nearest names: " + list);
      }
      out += render_message(Level::Error, "cannot find `" + name + "` in the crate", help, format,
                            style);
      std::cerr << out;
      return 2;
    }
  }

  bool failed = false;
  bool selected_any = false;
  std::string code;
  std::string diagnostics;
  const bool grouped = crate.files.size() > 1;
  for (const CrateFile& f : crate.files) {
    std::string group;
    // Starts with the file's own findings, so these are shown even when `--item` selects nothing
    // in the file.
    std::vector<Diagnostic> found = f.diagnostics;
    for (const DeriveOutput& out : f.expansion.derives) {
      if (wanted) {
        std::vector<std::string> path = full_path(f, out.path);
        // A module selects what lies within it, a type only the derives on exactly that path.
        // Handler checks have an empty path of their own and are therefore compared by their
        // file's module path.
        if (wanted_module ? !path_within(path, *wanted) : path != *wanted) continue;
      }
      selected_any = true;
      if (!group.empty()) group += '\n';
      group += pretty_print(out.expansion.tokens);
      for (Diagnostic& d : find_compile_errors(out.expansion.tokens, f.source)) {
        found.push_back(std::move(d));
        // Only compile errors in selected output lead to status 1. The file's own findings do not
        // set this.
        failed = true;
      }
    }
    if (!group.empty()) {
      if (!code.empty()) code += '\n';
      if (grouped) code += comment_line(f.display_name);
      code += group;
    }
    // Stable, so diagnostics starting at the same byte keep their order: the file's own first,
    // then those of the derives in the order they were expanded.
    std::stable_sort(found.begin(), found.end(), [](const Diagnostic& a, const Diagnostic& b) {
      return a.byte_start < b.byte_start;
    });
    for (const Diagnostic& d : found) diagnostics += render(d, f.source, format, style);
  }
  // The item exists but nothing was expanded for it. This is a warning and leaves the exit status
  // alone.
  if (wanted && !selected_any) {
    diagnostics += render_message(Level::Warning,
                                  "`" + join_path(*wanted) + "` has no " + derive_names() +
                                      " derive" + (wanted_module ? " in it" : ""),
                                  {}, format, style);
  }

  if (options.rustfmt && !code.empty()) {
    const char* path = std::getenv("PATH");
    // Without PATH, or with no rustfmt on it, the code is printed unformatted and without a
    // warning.
    if (auto rustfmt = path ? find_program("rustfmt", path) : std::nullopt) {
      Formatted formatted = run_rustfmt(*rustfmt, code, edition);
      if (formatted.ok) {
        code = std::move(formatted.text);
      } else {
        // `code` still holds the unformatted text, which is printed below; the exit status does
        // not change.
        diagnostics +=
            render_message(Level::Warning,
                           "rustfmt could not format the output, which is printed "
                           "without it",
                           {"rustfmt (" + *rustfmt + "): " + formatted.problem}, format, style);
      }
    }
  }

  std::cout << code;
  // Flushed before the diagnostics are written, so that on a shared terminal they follow the code.
  std::cout.flush();
  std::cerr << diagnostics;
  // Takes precedence over `failed`: a file that could not be read or lexed gives 2 even if a
  // derive also reported an error. What could be expanded has been printed by then.
  if (crate.io_error) return 2;
  return failed ? 1 : 0;
}

}  // namespace

// Exceptions must not leave a function with C linkage that Rust code calls, and leaving a noexcept
// function would end the process. Both handlers turn them into status 2.
int zelk_expand_main(int argc, const char* const* argv, int cargo_subcommand) noexcept {
  try {
    return run(argc, argv, cargo_subcommand != 0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: internal error in zelk-expand: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "error: internal error in zelk-expand\n");
  }
  return 2;
}
