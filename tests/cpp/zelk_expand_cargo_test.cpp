// zelk-expand in cargo's world: what it reads of Cargo.toml, the edition a
// crate is lexed with, and `cargo zelk-expand` finding its package as cargo
// does (upward from the current directory, --manifest-path, -p).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "zelk-expand/manifest.hpp"
#include "zelk_expand_tool.hpp"

namespace {

namespace fs = std::filesystem;
using zelk::expand_tool::Manifest;
using zelk::expand_tool::parse_manifest;
using zelk::testing::ScratchDir;
using zelk::testing::sh_quote;
using zelk::testing::ToolRun;

// Checks how the tool learns which crate it works on and with which edition. Manifest text is
// first parsed in memory and compared as a one-line summary; then scratch crates whose sources lex
// only up to a certain edition show which edition was really used. The cargo subcommand is tested
// last, largely by comparing its status, output and errors with a reference run, so the two must
// agree to the byte. File names in messages are part of that comparison, which ties them to the
// crate or workspace root and not to the current directory.
const std::string kFixture = std::string(ZELK_SOURCE_DIR) + "/tests/fixtures/crate";

// A missing key shows as `-` and an empty string as nothing, so the two stay apart in a summary.
std::string opt(const std::optional<std::string>& s) {
  return s ? *s : "-";
}

// The fields of a manifest in one line: name, edition (`ws` when inherited),
// package.workspace, lib path, then the workspace's members, excludes and
// edition when it has one.
std::string summary(const Manifest& m) {
  // `+` binds tighter than `?:`, so the whole chain is the branch for a package. An inherited
  // edition prints as `ws` whatever `edition` holds.
  std::string out = m.has_package ? "package " + opt(m.name) + " " +
                                        (m.edition_from_workspace ? "ws" : opt(m.edition)) + " " +
                                        opt(m.workspace_path) + " " + opt(m.lib_path)
                                  : "no package";
  // Tested by its own flag and not by the lists, because a bare `[workspace]` table counts too and
  // prints as `[] [] -`.
  if (m.has_workspace) {
    out += "; workspace [";
    // The comma follows each entry, the last one included, so an empty list differs from a list
    // with one empty string.
    for (const std::string& s : m.members) out += s + ",";
    out += "] [";
    for (const std::string& s : m.exclude) out += s + ",";
    out += "] " + opt(m.workspace_edition);
  }
  return out;
}

TEST(ZelkExpandManifest, TheKeysThatMatterInEveryFormTomlAllows) {
  const std::pair<std::string, std::string> cases[] = {
      {"[package]\nname = \"a\"\nversion = \"0.1.0\"\nedition = \"2018\"\n", "package a 2018 - -"},
      {"[package]\nname = 'lit' # a comment\nedition='2024'\n[lib]\npath = \"src/my.rs\"  # x\n",
       "package lit 2024 - src/my.rs"},
      {"[package]\nedition.workspace = true\n", "package - ws - -"},
      {"[package]\nedition = { workspace = true }\nworkspace = \"../..\"\n",
       "package - ws ../.. -"},
      {"[project]\nname = \"old\"\n", "package old - - -"},
      {"package.name = \"dotted\"\npackage . \"edition\" = \"2021\"\n", "package dotted 2021 - -"},
      {"[package]\n\"name\" = \"q\\u00e9\\\"\"\n", "package q\xC3\xA9\" - - -"},
      // Values the reader has no use for, on one line or several, and lines it
      // cannot read, are passed over without losing the keys after them.
      {"[package]\ndescription = \"\"\"\nname = \"not this\"\n\"\"\"\nname = \"after\"\n"
       "keywords = [\n  \"a\", # c\n  'b',\n]\nversion = 1.0\nbroken = \nedition = \"2015\"\n",
       "package after 2015 - -"},
      {"[package]\nname = \"p\"\n[package.metadata.x]\nname = \"no\"\nedition = \"1999\"\n"
       "[dependencies]\nedition = \"no\"\n[[bin]]\nname = \"no\"\npath = \"no.rs\"\n",
       "package p - - -"},
      {"[workspace]\nmembers = [\"crates/*\", 'tools/x',]\nexclude = [\"crates/old\"]\n"
       "[workspace.package]\nedition = \"2024\"\n",
       "no package; workspace [crates/*,tools/x,] [crates/old,] 2024"},
      {"[package]\nname = \"both\"\n[workspace]\n", "package both - - -; workspace [] [] -"},
      {"", "no package"},
  };
  for (const auto& [toml, want] : cases) EXPECT_EQ(summary(parse_manifest(toml)), want) << toml;

  // Cut anywhere, a manifest is read as far as it goes (the sanitizer build
  // checks that no read runs past the text).
  std::string all;
  // Joined together the rows repeat tables and keys, so the text is no valid manifest. It serves
  // only to put a cut inside every form above.
  for (const auto& [toml, want] : cases) all += toml;
  // Adds nested arrays, an inline table, an escape with too few digits, both kinds of multi-line
  // string and a backslash at a line's end, so that cuts fall inside those as well.
  all += "a = [[1, {b = \"\\u00\"}], '''\nx''' , \"\"\"y\\\n  \"\"\"] # c\n";
  for (std::size_t n = 0; n <= all.size(); ++n) {
    // A string of exactly n characters and not a view into `all`, where a read past the cut would
    // quietly land on the text that follows.
    const Manifest m = parse_manifest(std::string(all, 0, n));
    // Bounds the name by the text it came from. What matters more is that the parser returns for
    // every length, 0 and the full size included.
    EXPECT_TRUE(!m.name || m.name->size() < all.size()) << n;
  }
}

// A derive with source that lexes only up to 2018 (`#kind#value`), or only
// up to 2021 (`##`), beside it.
const std::string kUpTo2018 =
    "macro_rules! m { ($($t:tt)*) => {} }\nm!(#kind#value);\n"
    "#[derive(FromRef)] struct A { b: B }\n";
// A macro's arguments are lexed before the macro sees them, so `##` fails in 2024 even though `m`
// takes any tokens and expands to nothing.
const std::string kUpTo2021 =
    "macro_rules! m { ($($t:tt)*) => {} }\nm!(a ## b);\n#[derive(FromRef)] struct A { b: B }\n";
// Both sources derive for a struct `A` with a field of type `B`, so this line in the output shows
// that the file was lexed to its end and expanded.
const std::string kExpanded = "impl ::zelk::extract::FromRef<A> for B {";

// `edition_line` goes in as it is and must bring its own newline. Left empty, it gives a package
// with no edition key.
std::string package(const std::string& name, const std::string& edition_line) {
  return "[package]\nname = \"" + name + "\"\nversion = \"0.0.0\"\n" + edition_line;
}

// A package without an edition key is read as 2015, as cargo does, so `#kind#value` passes.
// Without a manifest, or with one that has no package, the fallback is an edition that rejects it.
// `--edition` overrides the manifest in both directions: 2018 makes a 2021 crate pass and 2024
// makes one fail.
TEST(ZelkExpandEditions, TheCratesEditionDecidesHowItsFilesLex) {
  struct Case {
    const char* name;
    std::string manifest;  // empty: no Cargo.toml at all
    std::string source;
    std::string args;  // before the path
    int status;
    std::string err;  // a part of standard error; empty: none
  };
  const std::string ws =
      "[workspace]\nmembers = [\"app\"]\n[workspace.package]\nedition = \"2024\"\n";
  const std::vector<Case> cases = {
      {"e2018", package("a", "edition = \"2018\"\n"), kUpTo2018, "", 0, ""},
      {"default-2015", package("a", ""), kUpTo2018, "", 0, ""},
      {"e2021", package("a", "edition = \"2021\"\n"), kUpTo2018, "", 2,
       "error: prefix `kind` is unknown"},
      {"flag-wins", package("a", "edition = \"2021\"\n"), kUpTo2018, "--edition 2018", 0, ""},
      {"flag-2024", package("a", "edition = \"2021\"\n"), kUpTo2021, "--edition=2024", 2,
       "error: reserved multi-hash token is forbidden"},
      {"e2021-hashes", package("a", "edition = \"2021\"\n"), kUpTo2021, "", 0, ""},
      {"no-manifest", "", kUpTo2018, "", 2, "error: prefix `kind` is unknown"},
      {"no-package", "[workspace]\n", kUpTo2018, "", 2, "error: prefix `kind` is unknown"},
      {"bad-edition", package("a", "edition = \"2019\"\n"), kUpTo2018, "", 2,
       "error: unknown edition `2019` in `"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row. Otherwise the row without a manifest would find the Cargo.toml of
    // the row before it.
    ScratchDir scratch;
    if (!c.manifest.empty()) scratch.write("Cargo.toml", c.manifest);
    scratch.write("src/lib.rs", c.source);
    // The same by the crate's directory and by its root file.
    for (const char* path : {".", "src/lib.rs"}) {
      // The row without a manifest is run on the file alone. The comparison goes through
      // std::string because two `const char*` would be compared by address.
      if (c.manifest.empty() && std::string(path) == ".") continue;
      ToolRun r = scratch.run("--no-rustfmt " + c.args + " " + path);
      EXPECT_EQ(r.status, c.status) << path << ": " << r.err;
      // Success also means silence: a warning on standard error fails the row even if the
      // expansion is right.
      if (c.err.empty()) {
        EXPECT_EQ(r.err, "") << path;
        EXPECT_NE(r.out.find(kExpanded), std::string::npos) << path << ": " << r.out;
      } else {
        // Searched for and not compared whole, since a message can go on with a path in the
        // scratch directory, as in the row with edition 2019.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << path << ": " << r.err;
      }
    }
  }

  // Inherited from the workspace, for a member and its files.
  ScratchDir scratch;
  // The member gets 2024 only through the workspace. If the inheritance were missed and 2015 or
  // 2021 used instead, `##` would lex and the status would be 0.
  scratch.write("Cargo.toml", ws);
  scratch.write("app/Cargo.toml", package("app", "edition.workspace = true\n"));
  scratch.write("app/src/lib.rs", kUpTo2021);
  for (const char* path : {"app", "app/src/lib.rs"}) {
    ToolRun r = scratch.run("--no-rustfmt " + std::string(path));
    EXPECT_EQ(r.status, 2) << path;
    EXPECT_NE(r.err.find("error: reserved multi-hash token is forbidden"), std::string::npos)
        << path << ": " << r.err;
  }
  // The member still asks for the workspace's edition, which is now gone. That has to be an error
  // and not a silent fall back to a default.
  scratch.write("Cargo.toml", "[workspace]\nmembers = [\"app\"]\n");
  ToolRun none = scratch.run("--no-rustfmt app");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("inherits its edition from a workspace that sets none"),
            std::string::npos)
      << none.err;
}

// The current directory is a parameter because the search for a Cargo.toml starts there and goes
// upward.
ToolRun cargo_run(const ScratchDir& scratch, const std::string& args, const std::string& cwd) {
  return scratch.run_program(ZELK_CARGO_EXPAND_BINARY, args, "", cwd);
}

// `what` names the run, since a failure here reports the same line for every caller.
void expect_same(const ToolRun& a, const ToolRun& b, const std::string& what) {
  EXPECT_EQ(a.status, b.status) << what;
  EXPECT_EQ(a.out, b.out) << what;
  EXPECT_EQ(a.err, b.err) << what;
}

TEST(ZelkExpandCargo, FromAnywhereInsideTheCrateAsTheToolOnItsDirectory) {
  ScratchDir scratch;
  // The reference for the runs below: the plain tool, started in the crate's own directory.
  const ToolRun want = scratch.run("--no-rustfmt .", "", kFixture);
  // Stops the test here if the reference run went wrong, as a match with it would then prove
  // nothing. The derive error also puts a file name on standard error, so the comparisons cover
  // how files are named.
  ASSERT_EQ(want.status, 1) << want.err;  // the fixture holds a derive error
  // As cargo runs it (`zelk-expand` first), and run by hand.
  for (const std::string& dir : {kFixture, kFixture + "/src/routes", kFixture + "/src"}) {
    expect_same(cargo_run(scratch, "zelk-expand --no-rustfmt", dir), want, dir);
    expect_same(cargo_run(scratch, "--no-rustfmt", dir), want, dir);
  }
  // Started in the scratch directory, which lies outside the fixture, so only the option can lead
  // to the crate.
  expect_same(
      cargo_run(scratch,
                "zelk-expand --no-rustfmt --manifest-path " + sh_quote(kFixture + "/Cargo.toml"),
                scratch.path().string()),
      want, "--manifest-path");
  // The tool's own options keep working.
  const ToolRun item =
      scratch.run("--no-rustfmt --error-format=json --item routes .", "", kFixture);
  expect_same(cargo_run(scratch, "zelk-expand --no-rustfmt --error-format=json --item routes",
                        kFixture + "/src/routes"),
              item, "--item");
  // A PATH is taken as the tool takes it.
  expect_same(cargo_run(scratch, "zelk-expand --no-rustfmt " + sh_quote(kFixture), "/"),
              scratch.run("--no-rustfmt " + sh_quote(kFixture), "", "/"), "PATH");
  // Help has to work where there is no crate to be found.
  const ToolRun help = cargo_run(scratch, "zelk-expand --help", "/");
  EXPECT_EQ(help.status, 0);
  // `rfind` from position 0 can match only at the start, so this is a test for a prefix.
  EXPECT_EQ(help.out.rfind("usage: cargo zelk-expand [OPTIONS] [PATH]\n", 0), 0u) << help.out;
}

TEST(ZelkExpandCargo, WorkspaceMembersByNameAndFilesNamedFromTheWorkspaceRoot) {
  ScratchDir scratch;
  // `crates/gone` matches the glob in `members` but is excluded, so looking it up by name must
  // fail further down.
  scratch.write("Cargo.toml",
                "[workspace]\nmembers = [\"crates/*\"]\nexclude = [\"crates/gone\"]\n"
                "[workspace.package]\nedition = \"2018\"\n");
  scratch.write("crates/app/Cargo.toml", package("app", "edition.workspace = true\n"));
  scratch.write("crates/app/src/lib.rs", kUpTo2018 + "#[derive(FromRef)] struct G<T> { t: T }\n");
  scratch.write("crates/lib2/Cargo.toml", package("lib2", "edition = \"2021\"\n"));
  scratch.write("crates/lib2/src/lib.rs", "#[derive(FromRef)] struct L { m: M }\n");
  scratch.write("crates/gone/Cargo.toml", package("gone", ""));
  scratch.write("crates/gone/src/lib.rs", "");
  const std::string root = scratch.path().string();
  const std::string app = root + "/crates/app";

  // Run from inside `lib2`, so the name has to win over the crate around the current directory.
  const ToolRun by_name = cargo_run(scratch, "zelk-expand --no-rustfmt --error-format=short -p app",
                                    root + "/crates/lib2/src");
  // Status 1 comes with output: the error concerns `G` alone, and the expansion of `A` is still
  // printed. That `#kind#value` lexed at all shows that `app` inherited 2018.
  EXPECT_EQ(by_name.status, 1) << by_name.err;
  EXPECT_NE(by_name.out.find(kExpanded), std::string::npos) << by_name.out;
  EXPECT_EQ(by_name.err,
            "crates/app/src/lib.rs:4:28: error: `#[derive(FromRef)]` doesn't support generics\n");
  // The spellings of `-p`, now run from the workspace root. The result must not change, file names
  // included.
  for (const char* args : {"-papp", "--package app", "--package=app"}) {
    expect_same(
        cargo_run(scratch, std::string("zelk-expand --no-rustfmt --error-format=short ") + args,
                  root),
        by_name, args);
  }
  expect_same(cargo_run(scratch,
                        "zelk-expand --no-rustfmt --error-format=short --manifest-path " +
                            sh_quote(app + "/Cargo.toml"),
                        "/"),
              by_name, "--manifest-path");
  // With no option at all, the member's own Cargo.toml is met first on the way up and wins over
  // the workspace's.
  expect_same(cargo_run(scratch, "zelk-expand --no-rustfmt --error-format=short", app + "/src"),
              by_name, "inside the member");
  // The plain tool takes the options too.
  expect_same(scratch.run("--no-rustfmt --error-format=short -p app", "", app), by_name,
              "zelk-expand -p");
  // The other way round, from `app` to `lib2`, which sets its own edition and has no derive error.
  const ToolRun other = cargo_run(scratch, "zelk-expand --no-rustfmt -p lib2", app);
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_NE(other.out.find("FromRef<L> for M"), std::string::npos) << other.out;

  struct Case {
    std::string args;
    std::string cwd;
    std::string err;
  };
  // A virtual manifest, one with a workspace but no package, needs a name to pick a crate. The
  // last row relies on there being no Cargo.toml in the root of the file system.
  const Case errors[] = {
      {"", root,
       "error: manifest path `" + root +
           "/Cargo.toml` is a virtual manifest, but this command requires running against an "
           "actual package in this workspace (name one with -p)\n"},
      {"-p nope", root, "error: package `nope` not found in workspace `" + root + "`\n"},
      {"-p gone", root, "error: package `gone` not found in workspace `" + root + "`\n"},
      {"--manifest-path " + sh_quote(root + "/nowhere/Cargo.toml"), root,
       "error: manifest path `" + root + "/nowhere/Cargo.toml` does not exist\n"},
      {"--manifest-path " + sh_quote(app + "/src/lib.rs"), root,
       "error: the manifest-path must be a path to a Cargo.toml file\n"},
      {"", "/", "error: could not find `Cargo.toml` in `/` or any parent directory\n"},
  };
  for (const Case& c : errors) {
    const ToolRun r = cargo_run(scratch, "zelk-expand " + c.args, c.cwd);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    // The message must come first and in full; the usage text after it is checked separately.
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find("usage: cargo zelk-expand"), std::string::npos) << c.args;
  }
}

}  // namespace
