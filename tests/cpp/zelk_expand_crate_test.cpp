// zelk-expand on a crate of several files: the module files it follows (as
// rustc does), the output grouped by file, diagnostics naming the file of the
// item, `--item`, and the exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "zelk_expand_tool.hpp"

namespace {

namespace fs = std::filesystem;
using zelk::testing::ScratchDir;
using zelk::testing::sh_quote;
using zelk::testing::ToolRun;

// ZELK_SOURCE_DIR has to be defined by the build as a string. The tests use it as a working
// directory too, since the tool prints file names as they were given and the expected texts depend
// on where it is run.
const std::string kSourceDir = ZELK_SOURCE_DIR;
const std::string kFixture = kSourceDir + "/tests/fixtures/crate";

// Gives the file names in the order the groups are printed, so a comparison with a list checks
// order and duplicates as well as presence. A line of generated code starting with "// " in its
// first column would be counted as a header too; indented lines are not.
std::vector<std::string> header_lines(const std::string& out) {
  std::vector<std::string> headers;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // Searching backwards from position 0 can only match at position 0, so this is a prefix test.
    // `substr(3)` then drops the three characters of "// ".
    if (line.rfind("// ", 0) == 0) headers.push_back(line.substr(3));
  }
  return headers;
}

// The group of `out` under the header naming `file`: up to the next header.
std::string group_of(const std::string& out, const std::string& file) {
  // The newline is part of the needle so that a header whose name merely begins with `file` does
  // not match.
  const std::string header = "// " + file + "\n";
  auto at = out.find(header);
  if (at == std::string::npos) return "";
  at += header.size();
  // The search starts behind the group's own header, which therefore cannot be found again. The `+
  // 1` below keeps the newline before the next header: in "x\n\n// b" the match is at index 2 and
  // the group is the three characters "x\n\n". The last group runs to the end of the output.
  auto next = out.find("\n// ", at);
  return out.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at);
}

// Each file of the fixture crate, in the order rustc loads them, with a line
// of the code its derives generate.
const std::vector<std::pair<std::string, std::string>> kFixtureGroups = {
    {"src/lib.rs", "impl ::zelk::extract::FromRef<AppState> for state::Pool {"},
    {"src/routes/mod.rs", "impl ::zelk::extract::FromRef<RouterState> for Router {"},
    {"src/routes/users.rs", "impl ::zelk_extra::routing::TypedPath for UserPath {"},
    {"src/state/pool.rs", "impl ::zelk::extract::FromRef<Pool> for Conn {"},
    {"src/state/inner/chosen.rs", "impl ::zelk::extract::FromRef<Chosen> for Picked {"},
    {"src/shared/helper.rs", "impl ::zelk::extract::FromRef<Helper> for Tool {"},
    {"src/inline/deep.rs", "impl ::zelk::extract::FromRef<Deep> for Level {"},
};

// The whole of standard error for the fixture crate, with `prefix` put before each of its four
// file names. The positions are tied to the fixture sources: adding a line above `mod missing;` or
// `struct Broken<T>` breaks every exact comparison. Column 14 is the `<` after the 13 characters
// of "struct Broken", and the carets cover `<T>`. The gutter is one column wider in the second
// message because line number 10 has two digits.
std::string fixture_diagnostics(const std::string& prefix) {
  return "warning: file not found for module `missing`\n"
         " --> " +
         prefix +
         "src/lib.rs:8:1\n"
         "  |\n"
         "8 | mod missing;\n"
         "  | ^^^^^^^^^^^^\n"
         "  |\n"
         "  = help: to create the module `missing`, create file \"" +
         prefix + "src/missing.rs\" or \"" + prefix +
         "src/missing/mod.rs\"\n"
         "\n"
         "error: `#[derive(FromRef)]` doesn't support generics\n"
         "  --> " +
         prefix +
         "src/routes/users.rs:10:14\n"
         "   |\n"
         "10 | struct Broken<T> {\n"
         "   |              ^^^\n"
         "\n";
}

TEST(ZelkExpandCrate, EveryModuleFileGroupedUnderItsName) {
  ScratchDir scratch;
  // `--no-rustfmt` keeps the tool's own layout, so the texts compared below do not depend on a
  // formatter. The status is 1 because of the generic struct in users.rs, yet the code of all the
  // other derives must still be printed.
  ToolRun r = scratch.run("--no-rustfmt tests/fixtures/crate", "", kSourceDir);
  EXPECT_EQ(r.status, 1) << r.err;
  std::vector<std::string> want_headers;
  for (const auto& [file, code] : kFixtureGroups) want_headers.push_back(file);
  // src/state.rs and src/shared/common.rs declare modules but derive nothing.
  EXPECT_EQ(header_lines(r.out), want_headers) << r.out;
  // `group_of` returns an empty string for an absent header, so a file that was not followed fails
  // here by name, not only in the list comparison above.
  for (const auto& [file, code] : kFixtureGroups) {
    EXPECT_NE(group_of(r.out, file).find(code), std::string::npos) << file << ":\n" << r.out;
  }
  // The submodule's error sits in its group, after the file's other derives.
  const std::string users = group_of(r.out, "src/routes/users.rs");
  // A lost `UserPath` impl fails here too: `find` then gives npos, the largest value, which is
  // less than nothing.
  EXPECT_LT(users.find("for UserPath"), users.find("::core::compile_error!")) << users;
  // The output opens with the first header, with no blank line before it and none between the
  // header and its code.
  EXPECT_EQ(r.out.rfind("// src/lib.rs\nimpl ::zelk::extract::FromRef<", 0), 0u) << r.out;
  // Groups are set apart by exactly one blank line.
  EXPECT_NE(r.out.find("}\n\n// src/routes/mod.rs\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, fixture_diagnostics("tests/fixtures/crate/"));
}

// Runs the tool on one crate from several directories and through several spellings of its path.
// Standard output must be the same byte for byte, because headers are relative to the crate
// directory, while the names in diagnostics change with the argument.
TEST(ZelkExpandCrate, FilesAreNamedAsOpenedAndGroupedRelativeToTheCrate) {
  struct Case {
    std::string cwd;
    std::string arg;
    std::string prefix;  // of the file names in diagnostics
  };
  // The pairs differ in details that could leak into names: a trailing slash must not give
  // "crate//src", and "." must not give "./src". An argument with a full path gives full paths in
  // the diagnostics but leaves the headers alone.
  const Case cases[] = {
      {kSourceDir, "tests/fixtures/crate", "tests/fixtures/crate/"},
      {kSourceDir, "tests/fixtures/crate/", "tests/fixtures/crate/"},
      {kSourceDir, "tests/fixtures/crate/src/lib.rs", "tests/fixtures/crate/"},
      {kFixture, "src/lib.rs", ""},
      {kFixture, ".", ""},
      {kFixture + "/src", "lib.rs", ""},  // the crate directory is found upward
      {kSourceDir, kFixture + "/src/lib.rs", kFixture + "/"},
  };
  ScratchDir scratch;
  // The yardstick is another run of the tool, so this test only proves that the spellings agree.
  // What the output contains is checked by the test before.
  const std::string reference = scratch.run("--no-rustfmt " + kFixture).out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cwd + " $ zelk-expand " + c.arg);
    ToolRun r = scratch.run("--no-rustfmt " + sh_quote(c.arg), "", c.cwd);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, reference);
    std::string prefix = c.prefix;
    // `fixture_diagnostics` has "src/" built into its names, so no prefix can describe a run from
    // inside src/. This case checks the absence of "src/" and the two locations instead.
    if (c.arg == "lib.rs") {
      // Opened from inside src/: rustc names the files from there.
      EXPECT_EQ(r.err.find("src/"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(" --> lib.rs:8:1\n"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("  --> routes/users.rs:10:14\n"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, fixture_diagnostics(prefix));
    }
  }
}

TEST(ZelkExpandCrate, JsonAndShortDiagnosticsNameTheFile) {
  ScratchDir scratch;
  ToolRun json = scratch.run("--no-rustfmt --error-format=json src/lib.rs", "", kFixture);
  EXPECT_EQ(json.status, 1);
  // Captures are 1 message, 2 level, 3 file name, 4 line, 5 column and 6 the optional children.
  // The message pattern steps over escaped characters, so a `\"` does not end it. The children
  // pattern accepts `[]` as a unit, because a child holds `"spans":[]` and its bracket would
  // otherwise close the list too early.
  const std::regex object(
      "^\\{\"message\":\"((?:[^\"\\\\]|\\\\.)*)\",\"level\":\"(\\w+)\",\"spans\":\\[\\{"
      "\"file_name\":\"([^\"]*)\",[^}]*\"line_start\":(\\d+),[^}]*\"column_start\":(\\d+),[^}]*"
      "\\}\\](,\"children\":\\[(?:[^\\]]|\\[\\])*\\])?,\"rendered\":\"");
  std::vector<std::string> got;
  std::istringstream lines(json.err);
  // Standard error holds one JSON object per line. The ASSERT stops at a line of another shape,
  // since the captures read after it would be empty.
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(l, m, object)) << l;
    // Folds an object into one readable line, such as "warning src/lib.rs:8:1 file not found for
    // module `missing` +help". The suffix appears only when the children group took part in the
    // match.
    got.push_back(m[2].str() + " " + m[3].str() + ":" + m[4].str() + ":" + m[5].str() + " " +
                  m[1].str() + (m[6].matched ? " +help" : ""));
  }
  EXPECT_EQ(got,
            (std::vector<std::string>{
                "warning src/lib.rs:8:1 file not found for module `missing` +help",
                "error src/routes/users.rs:10:14 `#[derive(FromRef)]` doesn't support generics",
            }));
  // The regex only shows that there are children, so their content is checked here. The quotes
  // around the file names are escaped once for JSON and once more for C++.
  EXPECT_NE(json.err.find("\"children\":[{\"message\":\"to create the module `missing`, create "
                          "file \\\"src/missing.rs\\\" or \\\"src/missing/mod.rs\\\"\",\"level\":"
                          "\"help\",\"spans\":[]}]"),
            std::string::npos)
      << json.err;

  // The short format is one line per diagnostic, and the help of the first one is dropped.
  ToolRun short_form = scratch.run("--no-rustfmt --error-format=short src/lib.rs", "", kFixture);
  EXPECT_EQ(short_form.status, 1);
  EXPECT_EQ(short_form.err,
            "src/lib.rs:8:1: warning: file not found for module `missing`\n"
            "src/routes/users.rs:10:14: error: `#[derive(FromRef)]` doesn't support generics\n");
}

// `--item` takes a path of module names, with or without a leading `crate::`. It is not a file
// path: `common::helper::Helper` is found in src/shared/helper.rs.
TEST(ZelkExpandCrate, ItemPathSelectsOneItemOrOneModule) {
  struct Case {
    std::string item;
    int status;
    std::vector<std::string> headers;  // groups printed
    std::string code;                  // a line of the output
    // Taken from an item outside the selection, or "compile_error" where the selection must expand
    // without error. It proves that the rest was left out, which `headers` cannot show when two
    // items share a file.
    std::string absent;                // a line that must not be there
  };
  const Case cases[] = {
      {"routes::users::UserPath",
       0,
       {"src/routes/users.rs"},
       "impl ::zelk_extra::routing::TypedPath for UserPath {",
       "compile_error"},
      {"crate::routes::users::UserPath",
       0,
       {"src/routes/users.rs"},
       "const PATH: &'static str = \"/users/:id\";",
       "compile_error"},
      {"routes::users::Broken", 1, {"src/routes/users.rs"}, "::core::compile_error!", "UserPath"},
      {"AppState",
       0,
       {"src/lib.rs"},
       "impl ::zelk::extract::FromRef<AppState> for state::Pool {",
       "Router"},
      // A module: the derives of every item in it, in its files and below.
      {"state",
       0,
       {"src/state/pool.rs", "src/state/inner/chosen.rs"},
       "impl ::zelk::extract::FromRef<Chosen> for Picked {",
       "AppState"},
      {"routes",
       1,
       {"src/routes/mod.rs", "src/routes/users.rs"},
       "impl ::zelk::extract::FromRef<RouterState> for Router {",
       "AppState"},
      {"inline::deep::Deep",
       0,
       {"src/inline/deep.rs"},
       "impl ::zelk::extract::FromRef<Deep> for Level {",
       "AppState"},
      {"common::helper::Helper", 0, {"src/shared/helper.rs"}, "for Tool {", "AppState"},
  };
  ScratchDir scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ToolRun r =
        scratch.run("--no-rustfmt --error-format=short --item " + sh_quote(c.item) + " src/lib.rs",
                    "", kFixture);
    // The status depends on the selection alone: `Broken` makes it 1 when it is chosen, by itself
    // or through `routes`, and `UserPath` from the same file gives 0.
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(header_lines(r.out), c.headers) << r.out;
    EXPECT_NE(r.out.find(c.code), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(c.absent), std::string::npos) << r.out;
    // The walk's own findings are still reported; errors only of what was chosen.
    EXPECT_EQ(r.err.rfind("src/lib.rs:8:1: warning: file not found for module `missing`\n", 0), 0u)
        << r.err;
    // Ties the two together: the word "error" is in standard error exactly when the status is 1.
    // For `AppState` only the warning about `missing` may remain.
    EXPECT_EQ(r.err.find("error") != std::string::npos, c.status == 1) << r.err;
  }
  // `--item=PATH` is the same option.
  EXPECT_EQ(scratch.run("--no-rustfmt --item=AppState src/lib.rs", "", kFixture).out,
            scratch.run("--no-rustfmt --item AppState src/lib.rs", "", kFixture).out);
}

// Separates two outcomes: an item that exists but derives nothing is a warning with status 0,
// while a path that names nothing, or is malformed, is an error with status 2. Standard output is
// empty for both the underived and the unknown item.
TEST(ZelkExpandCrate, ItemPathWithoutDerivesOrUnknown) {
  ScratchDir scratch;
  ToolRun plain =
      scratch.run("--no-rustfmt --error-format=short --item routes::users::Plain .", "", kFixture);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, "");
  EXPECT_NE(plain.err.find("warning: `routes::users::Plain` has no FromRequest, "
                           "FromRequestParts, TypedPath or FromRef derive\n"),
            std::string::npos)
      << plain.err;

  struct Case {
    std::string item;
    // Joined directly to the error line in the check below, so the help has to follow at once.
    // When empty, only the error line is checked.
    std::string nearest;  // the help line
  };
  const Case unknown[] = {
      {"users::UserPat",
       "  = help: the nearest names: `routes::users::UserPath`, `routes::users`, `state`\n"},
      {"routes::user::UserPath",
       "  = help: the nearest names: `routes::users::UserPath`, `routes::users`, `state`\n"},
      {"Deeep",
       "  = help: the nearest names: `inline::deep::Deep`, `inline::deep`, `state::inner`\n"},
      // Modules that failed to load are not there to be found.
      {"missing::Thing", ""},
  };
  for (const Case& c : unknown) {
    SCOPED_TRACE(c.item);
    // No error format is given here, because the "  = help:" line belongs to the default form.
    ToolRun r = scratch.run("--no-rustfmt --item " + sh_quote(c.item) + " .", "", kFixture);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("error: cannot find `" + c.item + "` in the crate\n" + c.nearest),
              std::string::npos)
        << r.err;
  }
  // An error about the command line has no place in the source, hence the empty `spans`. The
  // suggestions move into a child of level "help". The options also come in the other order than
  // in the tests above.
  ToolRun json = scratch.run("--item Deeep --error-format=json .", "", kFixture);
  EXPECT_EQ(json.status, 2);
  EXPECT_NE(
      json.err.find("{\"message\":\"cannot find `Deeep` in the crate\",\"level\":\"error\","
                    "\"spans\":[],\"children\":[{\"message\":\"the nearest names: "
                    "`inline::deep::Deep`, `inline::deep`, `state::inner`\",\"level\":\"help\""),
      std::string::npos)
      << json.err;

  // An empty segment in the middle, nothing at all, an empty last segment, a bare separator, and a
  // space inside a name. Only the "error: " at the start is fixed, not the wording.
  for (const char* malformed : {"a::::b", "", "a::", "::", "a b"}) {
    ToolRun r = scratch.run(std::string("--item ") + sh_quote(malformed) + " .", "", kFixture);
    EXPECT_EQ(r.status, 2) << malformed;
    EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << malformed << ": " << r.err;
  }
}

// Small crates written for one rule each.
struct CrateCase {
  const char* name;
  // Paths are relative to the crate directory. A Cargo.toml among them replaces the default
  // manifest.
  std::vector<std::pair<std::string, std::string>> files;  // path, content
  int status;
  // The exact list, in order. Files that are read but derive nothing print no group and must not
  // be listed.
  std::vector<std::string> headers;
  std::string err;  // a piece of standard error ("" for none at all)
};

// One line of source ending in a newline, so code appended to it starts on the next line. The
// field type is made from the name to keep the impls apart: `derive("Root")` leads to
// `FromRef<Root> for FRoot`.
std::string derive(const std::string& name) {
  return "#[derive(FromRef)] struct " + name + " { f: F" + name + " }\n";
}

// Each row is written out as a crate of its own and run through the tool. Several rows hold
// decoys, such as src/b.rs with `Wrong` or src/x with `CutShort`: a lookup in the wrong directory,
// or a name cut at its NUL, would add a header and fail the list.
TEST(ZelkExpandCrate, ModuleFileRules) {
  const std::vector<CrateCase> cases = {
      {"foo_rs_children_live_in_foo",
       {{"src/lib.rs", "mod a;\n" + derive("Root")},
        {"src/a.rs", "mod b;\n" + derive("A")},
        {"src/a/b.rs", derive("B")},
        {"src/b.rs", derive("Wrong")}},
       0,
       {"src/lib.rs", "src/a.rs", "src/a/b.rs"},
       ""},
      {"mod_rs_children_live_beside_it",
       {{"src/lib.rs", "pub(crate) mod a;\n"},
        {"src/a/mod.rs", "mod b;\n"},
        {"src/a/b/mod.rs", derive("B")}},
       0,
       {"src/a/b/mod.rs"},
       ""},
      {"inline_modules_are_directories",
       {{"src/lib.rs", "mod a { pub mod b { mod c; } }\n"},
        {"src/x.rs", "mod inner { mod d; }\n"},
        {"src/a/b/c.rs", derive("C")}},
       0,
       {"src/a/b/c.rs"},
       ""},
      {"inline_module_in_a_foo_rs_file",
       {{"src/lib.rs", "mod x;\n"},
        {"src/x.rs", "mod inner { mod d; #[path = \"e_file.rs\"] mod e; }\n"},
        {"src/x/inner/d.rs", derive("D")},
        {"src/x/inner/e_file.rs", derive("E")}},
       0,
       {"src/x/inner/d.rs", "src/x/inner/e_file.rs"},
       ""},
      {"path_attributes",
       {{"src/lib.rs", "mod x;\n#[path = \"../other/p.rs\"] mod p;\n"},
        // At the top of a foo.rs file, `#[path]` is relative to its directory.
        {"src/x.rs", "#[path = \"y.rs\"] mod y;\n"},
        {"src/y.rs", derive("Y")},
        // Children of a `#[path]` file are looked for beside it.
        {"other/p.rs", "mod q;\n" + derive("P")},
        {"other/q.rs", derive("Q")},
        // On an inline module, `#[path]` names its directory.
        {"src/z.rs", ""}},
       0,
       {"src/y.rs", "other/p.rs", "other/q.rs"},
       ""},
      {"path_attribute_on_an_inline_module",
       {{"src/lib.rs", "mod a { #[path = \"dir\"] mod b { mod c; } }\n"},
        {"src/a/dir/c.rs", derive("C")}},
       0,
       {"src/a/dir/c.rs"},
       ""},
      {"main_rs_when_there_is_no_lib_rs",
       {{"src/main.rs", "mod m;\n" + derive("Main")}, {"src/m.rs", derive("M")}},
       0,
       {"src/main.rs", "src/m.rs"},
       ""},
      {"lib_path_of_the_manifest",
       {{"Cargo.toml", "[package]\nname = \"c\"\n\n[lib]\npath = \"code/root.rs\" # here\n"},
        {"code/root.rs", "mod m;\n"},
        {"code/m.rs", derive("M")},
        {"src/lib.rs", derive("NotThisOne")}},
       0,
       {"code/m.rs"},
       ""},
      {"missing_module_is_a_warning",
       {{"src/lib.rs",
         "#[cfg(test)]\npub mod tests;\n#[path = \"gone.rs\"]\nmod gone;\n" + derive("Root")},
        {"src/other.rs", ""}},
       0,
       {},
       "src/lib.rs:2:1: warning: file not found for module `tests`\n"
       "src/lib.rs:4:1: warning: file not found for module `gone`\n"},
      {"both_candidates_is_a_warning",
       {{"src/lib.rs", "mod a;\nmod b;\n"},
        {"src/a.rs", derive("A1")},
        {"src/a/mod.rs", derive("A2")},
        {"src/b.rs", derive("B")}},
       0,
       {"src/b.rs"},
       "src/lib.rs:1:1: warning: file for module `a` found at both \"src/a.rs\" and "
       "\"src/a/mod.rs\"\n"},
      {"circular_modules_are_read_once",
       {{"src/lib.rs", "mod a;\n" + derive("Root")},
        {"src/a.rs", "#[path = \"lib.rs\"] mod again;\n" + derive("A")}},
       0,
       {"src/lib.rs", "src/a.rs"},
       "src/a.rs:1:20: warning: circular modules: src/lib.rs -> src/a.rs -> src/lib.rs\n"},
      {"a_file_reached_twice_is_printed_once",
       {{"src/lib.rs", "mod a;\n#[path = \"a.rs\"] mod b;\nmod c;\n"},
        {"src/a.rs", derive("A")},
        {"src/c.rs", derive("C")}},
       0,
       {"src/a.rs", "src/c.rs"},
       ""},
      {"unreadable_module_is_an_io_error",
       {{"src/lib.rs", "mod d;\nmod e;\n"}, {"src/d.rs/keep", ""}, {"src/e.rs", derive("E")}},
       2,
       {"src/e.rs"},
       "src/lib.rs:1:1: error: couldn't read \"src/d.rs\": Is a directory\n"},
      {"lexing_error_in_a_submodule",
       {{"src/lib.rs", "mod bad;\nmod good;\n" + derive("Root")},
        {"src/bad.rs", derive("Bad") + "const S: &str = \"open\n"},
        {"src/good.rs", derive("Good")}},
       2,
       {"src/lib.rs", "src/good.rs"},
       "src/bad.rs:2:17: error: unterminated double quote string\n"},
      {"odd_file_names",
       {{"src/lib.rs", "#[path = \"a\\nb.rs\"] mod odd;\n#[path = \"x\\0y.rs\"] mod nul;\n"},
        {"src/a\nb.rs", derive("Odd")},
        {"src/x", derive("CutShort")}},
       0,
       {"src/a\\nb.rs"},  // one comment line
       "src/lib.rs:2:21: warning: file not found for module `nul`\n"},
      {"compile_error_in_a_submodule",
       {{"src/lib.rs", "mod a;\n" + derive("Root")},
        {"src/a.rs", "\n\n#[derive(FromRef)] enum E {}\n"}},
       1,
       {"src/lib.rs", "src/a.rs"},
       "src/a.rs:3:20: error: expected `struct`\n"},
  };
  for (const CrateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each row, so that a file left by one crate cannot satisfy a lookup in
    // the next.
    ScratchDir scratch;
    bool manifest = false;
    for (const auto& [path, content] : c.files) {
      scratch.write(path, content);
      manifest = manifest || path == "Cargo.toml";
    }
    // A directory argument is refused unless it holds a Cargo.toml, so rows that do not bring one
    // get a minimal one.
    if (!manifest) scratch.write("Cargo.toml", "[package]\nname = \"c\"\n");
    ToolRun r = scratch.run("--no-rustfmt --error-format=short .");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(header_lines(r.out), c.headers) << r.out;
    // An empty `err` demands complete silence, which also catches a stray warning. Otherwise a
    // piece is enough.
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Directory arguments name the files from there.
    EXPECT_EQ(r.err.find("./"), std::string::npos) << r.err;
  }
}

TEST(ZelkExpandCrate, ModuleFilesNestedWithoutEnd) {
  // Each file declares the next: followed to a bound, then a warning.
  ScratchDir scratch;
  scratch.write("Cargo.toml", "");
  std::string dir = "src/";
  scratch.write("src/lib.rs", "mod m;\n");
  // Builds a chain of 100 files, well past the bound: round 0 writes src/m.rs with `S0`, round 1
  // src/m/m.rs with `S1`, and so on, each in the directory where the one before looks for its
  // child.
  for (int i = 0; i < 100; ++i) {
    scratch.write(dir + "m.rs", "mod m;\n" + derive("S" + std::to_string(i)));
    dir += "m/";
  }
  ToolRun r = scratch.run("--no-rustfmt --error-format=short src/lib.rs");
  // Reaching the bound is only a warning, so the status stays 0. The message is cut to 300
  // characters because the nested paths get long.
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
  EXPECT_NE(r.out.find("FromRef<S0> for FS0"), std::string::npos);
  // Pins the bound from both sides. Counting src/lib.rs as the first file, `S0` is in the second
  // and `S62` in the 64th, the last one followed; `S63` must not appear.
  EXPECT_NE(r.out.find("FromRef<S62> for FS62"), std::string::npos);
  EXPECT_EQ(r.out.find("FromRef<S63> for FS63"), std::string::npos);
  EXPECT_NE(r.err.find("warning: module `m` is nested too deeply to be followed"),
            std::string::npos)
      << r.err.substr(0, 300);
}

TEST(ZelkExpandCrate, SingleFilesAndStandardInput) {
  ScratchDir scratch;
  // No module files: no group header, as for one file before.
  std::string one = scratch.write("one.rs", "mod inline { " + derive("A") + "}\n");
  ToolRun r = scratch.run("--no-rustfmt " + sh_quote(one));
  EXPECT_EQ(r.status, 0);
  // The output starts with the impl itself, so there is no header, even though the derive sits in
  // an inline module.
  EXPECT_EQ(r.out.rfind("impl ::zelk::extract::FromRef<", 0), 0u) << r.out;
  // From standard input there is no directory: `mod x;` is not followed.
  scratch.write("x.rs", derive("X"));
  // x.rs lies right beside this file, so following `mod x;` from standard input would show up as
  // an impl for `X`.
  std::string in = scratch.write("in.rs", "mod x;\n" + derive("In"));
  ToolRun piped = scratch.run("--no-rustfmt - <" + sh_quote(in));
  EXPECT_EQ(piped.status, 0);
  // The module that is not followed is not reported either.
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(header_lines(piped.out), std::vector<std::string>{});
  EXPECT_EQ(piped.out.find("FromRef<X>"), std::string::npos);
  EXPECT_NE(piped.out.find("FromRef<In>"), std::string::npos) << piped.out;
  // A single file's modules are followed from its directory; its name stays as given.
  ToolRun file = scratch.run("--no-rustfmt --error-format=short in.rs");
  // The same source given by name now prints two groups, so both get a header, named relative to
  // the file's own directory.
  EXPECT_EQ(header_lines(file.out), (std::vector<std::string>{"in.rs", "x.rs"})) << file.out;

  struct Case {
    const char* args;
    const char* err;
  };
  const Case usage[] = {
      {"empty-dir", "error: `empty-dir` is a directory without a Cargo.toml\n"},
      {"no-src", "error: the crate in `no-src` has neither src/lib.rs nor src/main.rs\n"},
      {"bad-lib",
       "error: `bad-lib/nowhere.rs`, the `[lib] path` of `bad-lib/Cargo.toml`, is not a "
       "file\n"},
      {"absent.rs", "error: cannot read `absent.rs`: No such file or directory\n"},
  };
  // Each directory lacks one thing: empty-dir has no manifest, no-src has no root file, and
  // bad-lib names a root that is not created. absent.rs is never written.
  fs::create_directories(scratch.path() / "empty-dir");
  scratch.write("no-src/Cargo.toml", "[package]\n");
  scratch.write("bad-lib/Cargo.toml", "[lib]\npath = \"nowhere.rs\"\n");
  for (const Case& c : usage) {
    ToolRun u = scratch.run(c.args);
    EXPECT_EQ(u.status, 2) << c.args;
    EXPECT_EQ(u.out, "") << c.args;
    // Only the start of standard error is compared, so text after the first line is allowed. These
    // failures come before any expansion, hence the empty output and status 2.
    EXPECT_EQ(u.err.rfind(c.err, 0), 0u) << c.args << ": " << u.err;
  }
}

}  // namespace
