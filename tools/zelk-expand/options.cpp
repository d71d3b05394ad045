/*
 * Turns the command line into Options and builds the help text. parse_options walks the arguments
 * once, trying each as an input, a flag and then an option with a value; two helpers read those
 * values and advance the index when the value is a separate argument. The first bad argument stops
 * the walk with a message in error. Checks that involve several options run only after the walk,
 * so the order of the options does not matter to them. use_color settles the color choice from
 * values passed in, without reading the environment itself.
 */
#include "zelk-expand/options.hpp"

#include <string_view>

#include "lib/macros.hpp"
#include "zelk-expand/package.hpp"

namespace zelk::expand_tool {
namespace {

// `--name=value` or `--name value`; `i` moves past what was read.
bool option_value(std::string_view name, int argc, const char* const* argv, int& i,
                  std::optional<std::string>& value, std::string& error) {
  // True means that the argument is this option, not that it has a value: when the value is
  // missing, value is reset, error is set and the caller must stop. The next argument is taken
  // whatever it looks like, so `--item --color` gives `--color` as the item.
  std::string_view arg = argv[i];
  if (arg.substr(0, name.size()) != name) return false;
  std::string_view rest = arg.substr(name.size());
  if (!rest.empty() && rest.front() == '=') {
    // `--item=` gives an empty value, which is not the same as a missing one.
    value = std::string(rest.substr(1));
    return true;
  }
  if (!rest.empty()) return false;  // a longer option's name
  if (i + 1 >= argc) {
    error = "`" + std::string(name) + "` needs a value";
    value.reset();
    return true;
  }
  value = argv[++i];
  return true;
}

// `-c value`, `-cvalue` or `-c=value` for the one-letter option `c`.
bool short_option_value(char c, int argc, const char* const* argv, int& i,
                        std::optional<std::string>& value, std::string& error) {
  // Same contract as option_value. The second character must be the letter itself, so `--package`
  // does not match `-p`.
  std::string_view arg = argv[i];
  if (arg.size() < 2 || arg[0] != '-' || arg[1] != c) return false;
  if (arg.size() > 2) {
    // `-p=api` drops three characters and `-papi` two; both give `api`.
    value = std::string(arg.substr(arg[2] == '=' ? 3 : 2));
    return true;
  }
  if (i + 1 >= argc) {
    error = std::string("`-") + c + "` needs a value";
    value.reset();
    return true;
  }
  value = argv[++i];
  return true;
}

}  // namespace

bool parse_options(int argc, const char* const* argv, Options& options, std::string& error) {
  bool only_inputs = false;  // after `--`
  // Starts at index 0, so argv must not include the program's name, which would be taken as an
  // input.
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string> value;
    // This test comes first, so after `--` even `--help` or a second `--` is an input. A lone `-`
    // and an empty argument are inputs too, and the empty test keeps arg[0] from being read when
    // there is none.
    if (only_inputs || arg == "-" || arg.empty() || arg[0] != '-') {
      if (options.input) {
        error = "more than one input file";
        return false;
      }
      options.input = std::string(arg);
    } else if (arg == "--") {
      only_inputs = true;
    } else if (arg == "-h" || arg == "--help") {
      // The walk goes on, so a bad argument after `--help` is still an error, and of `--help` and
      // `--version` the later one wins.
      options.action = Options::Action::Help;
    } else if (arg == "-V" || arg == "--version") {
      options.action = Options::Action::Version;
    } else if (arg == "--no-rustfmt") {
      options.rustfmt = false;
    } else if (option_value("--error-format", argc, argv, i, value, error)) {
      // The option matched without a value; error already says so.
      if (!value) return false;
      if (*value == "human") {
        options.format = ErrorFormat::Human;
      } else if (*value == "short") {
        options.format = ErrorFormat::Short;
      } else if (*value == "json") {
        options.format = ErrorFormat::Json;
      } else {
        error = "unknown error format `" + *value + "` (human, short or json)";
        return false;
      }
    } else if (option_value("--color", argc, argv, i, value, error)) {
      if (!value) return false;
      if (*value == "auto") {
        options.color = ColorChoice::Auto;
      } else if (*value == "always") {
        options.color = ColorChoice::Always;
      } else if (*value == "never") {
        options.color = ColorChoice::Never;
      } else {
        error = "unknown color choice `" + *value + "` (auto, always or never)";
        return false;
      }
    } else if (option_value("--features", argc, argv, i, value, error)) {
      if (!value) return false;
      // As cargo takes them: separated by commas or spaces.
      std::string_view list = *value;
      // `checks, checks` is cut into `checks`, an empty piece and `checks`. Empty pieces are
      // skipped, so an empty list enables nothing and is no error.
      while (!list.empty()) {
        const std::size_t cut = list.find_first_of(", ");
        const std::string_view feature = list.substr(0, cut);
        list = cut == std::string_view::npos ? std::string_view() : list.substr(cut + 1);
        if (feature.empty()) continue;
        if (feature != "checks") {
          error = "unknown feature `" + std::string(feature) + "` (checks)";
          return false;
        }
        options.handler_checks = true;
      }
    } else if (option_value("--item", argc, argv, i, value, error)) {
      if (!value) return false;
      options.item = std::move(value);
    } else if (option_value("--edition", argc, argv, i, value, error)) {
      if (!value) return false;
      options.edition = parse_edition(*value);
      if (!options.edition) {
        error = "unknown edition `" + *value + "` (2015, 2018, 2021 or 2024)";
        return false;
      }
    } else if (option_value("--manifest-path", argc, argv, i, value, error)) {
      if (!value) return false;
      options.manifest_path = std::move(value);
    } else if (option_value("--package", argc, argv, i, value, error) ||
               short_option_value('p', argc, argv, i, value, error)) {
      // A `--package` without its value has matched too, so the short form is not tried and the
      // error stands.
      if (!value) return false;
      options.package = std::move(value);
    } else {
      // Also reached by longer names such as `--items`, which option_value turns down.
      error = "unknown option `" + std::string(arg) + "`";
      return false;
    }
  }
  // Help and version need no input, so the checks below apply to expanding only.
  if (options.action != Options::Action::Expand) return true;
  if (options.input && (options.manifest_path || options.package)) {
    error = "PATH cannot be given with --manifest-path or --package";
    return false;
  }
  if (!options.input && !options.package_mode()) {
    error = "no input file";
    return false;
  }
  return true;
}

bool use_color(ColorChoice choice, bool stderr_is_terminal, const char* no_color) {
  // Only Auto gets past the switch; an explicit choice overrides both the terminal and no_color.
  switch (choice) {
    case ColorChoice::Always:
      return true;
    case ColorChoice::Never:
      return false;
    case ColorChoice::Auto:
      break;
  }
  // A null or empty no_color counts as not set; any other text, even `0`, turns color off.
  return stderr_is_terminal && !(no_color && *no_color);
}

// The derive names come from kMacros, so a derive added there appears here without an edit, while
// macros of other kinds are left out. cargo_subcommand picks the usage line where PATH is optional
// and adds the paragraph on how the package is found.
std::string help_text(bool cargo_subcommand) {
  std::string derives;
  for (const MacroDecl& m : kMacros) {
    if (m.kind != MacroKind::Derive) continue;
    if (!derives.empty()) derives += ", ";
    derives += m.name;
  }
  std::string out = cargo_subcommand ? "usage: cargo zelk-expand [OPTIONS] [PATH]\n"
                                     : "usage: zelk-expand [OPTIONS] PATH\n";
  out +=
      "\n"
      "Expands the zelk derives (" +
      derives +
      ") of a Rust crate\n"
      "and prints the generated code; errors are reported as rustc reports them.\n"
      "\n";
  if (cargo_subcommand) {
    out +=
        "Without PATH, the package is the one whose Cargo.toml is found in the current\n"
        "directory or the nearest one above it (or named by --manifest-path, or the\n"
        "workspace member named by -p), and file names are given from its workspace's\n"
        "root, as cargo gives them. ";
  }
  out +=
      "PATH is the crate's root file (src/lib.rs, src/main.rs or any single file), a\n"
      "crate directory with a Cargo.toml, or - for standard input. Like rustc, the tool\n"
      "follows `mod name;` to name.rs, name/mod.rs or the file of its #[path = \"...\"]\n"
      "(not from standard input); the code of a crate of several files is grouped by\n"
      "file, each group under a comment naming the file.\n"
      "\n"
      "The files are lexed by the rules of the package's edition (its Cargo.toml's\n"
      "`edition`, inherited from the workspace too; 2015 when it names none); a file\n"
      "outside any package as 2021 code.\n"
      "\n"
      "Options:\n"
      "      --item PATH          expand only this item's derives, or those of every item\n"
      "                           in this module (e.g. routes::users::UserPath)\n"
      "      --edition YEAR       2015, 2018, 2021 or 2024, over the package's own\n"
      "      --features checks    also the checks #[debug_handler] writes with the crate's\n"
      "                           `checks` feature\n"
      "      --manifest-path FILE the package of this Cargo.toml (instead of PATH)\n"
      "  -p, --package NAME       the workspace member of this name (instead of PATH)\n"
      "      --error-format FMT   human (default), short or json\n"
      "      --color WHEN         auto (default: color when standard error is a terminal\n"
      "                           and NO_COLOR is not set), always or never\n"
      "      --no-rustfmt         print the tool's own layout; by default the code goes\n"
      "                           through rustfmt when it is on the PATH\n"
      "  -h, --help               print this help\n"
      "  -V, --version            print the version\n"
      "\n"
      "Exit status: 0 without errors, 1 when a derive reported an error, 2 for usage,\n"
      "file or lexing errors.\n";
  return out;
}

}  // namespace zelk::expand_tool
