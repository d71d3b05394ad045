// zelk-expand's output through rustfmt: the real one when it is installed, a
// PATH without it, and stand-ins that fail, die, or show what they were given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "zelk-expand/rustfmt.hpp"
#include "zelk_expand_tool.hpp"

namespace {

namespace fs = std::filesystem;
using zelk::testing::ScratchDir;
using zelk::testing::sh_quote;
using zelk::testing::slurp;
using zelk::testing::ToolRun;

// Compares runs of the tool that may call rustfmt with a `--no-rustfmt` run on the same input,
// which gives the expected code, diagnostics and exit status. The formatter is chosen through the
// PATH put before the command: shell scripts in the scratch directory play rustfmt and record what
// they receive, fail, or flood their output. One test compares with an installed rustfmt and is
// skipped without it, and the last calls the PATH search directly.
const std::string kFixture = std::string(ZELK_SOURCE_DIR) + "/tests/fixtures/crate";

// An executable `bin/rustfmt` in the scratch directory running `script`.
std::string fake_rustfmt(const ScratchDir& scratch, const std::string& dir,
                         const std::string& script, bool executable = true) {
  std::string path = scratch.write(dir + "/rustfmt", "#!/bin/sh\n" + script + "\n");
  ::chmod(path.c_str(), executable ? 0755 : 0644);
  // The directory is returned, not the script's path, because callers put it on a PATH.
  return (scratch.path() / dir).string();
}

std::string path_with(const std::string& dirs) {
  const char* path = std::getenv("PATH");
  return "PATH=" + sh_quote(dirs + ":" + (path ? path : ""));
}

TEST(ZelkExpandRustfmt, TheRealOneFormatsTheWholeOutput) {
  const char* path = std::getenv("PATH");
  auto rustfmt = zelk::expand_tool::find_program("rustfmt", path ? path : "");
  if (!rustfmt) GTEST_SKIP() << "rustfmt is not on the PATH";
  ScratchDir scratch;
  ToolRun plain = scratch.run("--no-rustfmt " + sh_quote(kFixture));
  ToolRun formatted = scratch.run(sh_quote(kFixture));
  // The expected text comes from feeding the unformatted output to the same rustfmt with the same
  // arguments, so the test does not depend on how a given rustfmt version lays out code.
  const std::string by_hand = scratch.write("plain.rs", plain.out);
  const int raw =
      std::system((sh_quote(*rustfmt) + " --edition 2021 --emit stdout <" + sh_quote(by_hand) +
                   " >" + sh_quote((scratch.path() / "by_hand").string()) + " 2>/dev/null")
                      .c_str());
  ASSERT_EQ(raw, 0);
  EXPECT_EQ(formatted.out, slurp(scratch.path() / "by_hand"));
  // Shows that formatting changes something on this fixture; otherwise the comparison above could
  // pass with rustfmt never run.
  EXPECT_NE(formatted.out, plain.out);
  // rustfmt's layout of what the tool lays out over several lines.
  EXPECT_NE(formatted.out.find("        let Self { id } = self;\n"), std::string::npos)
      << formatted.out;
  // Headers, diagnostics and exit status are untouched.
  EXPECT_NE(formatted.out.find("// src/routes/users.rs\n"), std::string::npos);
  EXPECT_EQ(formatted.status, plain.status);
  EXPECT_EQ(formatted.err, plain.err);
}

TEST(ZelkExpandRustfmt, WithoutItTheToolsOwnLayout) {
  ScratchDir scratch;
  ToolRun plain = scratch.run("--no-rustfmt " + sh_quote(kFixture));
  // This PATH replaces the inherited one instead of extending it, so an installed rustfmt cannot
  // be found. The missing formatter must go unmentioned: standard error equals that of the plain
  // run.
  fs::create_directories(scratch.path() / "empty");
  ToolRun without =
      scratch.run(sh_quote(kFixture), "PATH=" + sh_quote((scratch.path() / "empty").string()));
  EXPECT_EQ(without.out, plain.out);
  EXPECT_EQ(without.err, plain.err);
  EXPECT_EQ(without.status, plain.status);
}

TEST(ZelkExpandRustfmt, AFailureLeavesTheOutputUnformattedWithAWarning) {
  struct Case {
    const char* name;
    std::string script;
    std::string problem;
  };
  // The first script drains its input and explains itself on standard error, which the warning
  // must quote after the status. The second exits with its input unread and says nothing, so the
  // status stands alone. In the third, `$$` is the script's own shell, which dies by signal and
  // has no exit status.
  const Case cases[] = {
      {"exits_with_1", "cat >/dev/null; echo 'error: expected item, found `!`' >&2; exit 1",
       "it exited with status 1: error: expected item, found `!`"},
      {"exits_at_once", "exit 3", "it exited with status 3"},
      {"is_killed", "kill -9 $$", "it was killed by signal 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    const std::string bin = fake_rustfmt(scratch, "bin", c.script);
    ToolRun plain = scratch.run("--no-rustfmt --item AppState " + sh_quote(kFixture));
    ToolRun r = scratch.run("--item AppState " + sh_quote(kFixture), path_with(bin));
    // The item expands without errors, so 0 here means that a failing formatter does not change
    // the exit status.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, plain.err +
                         "warning: rustfmt could not format the output, which is printed "
                         "without it\n  = help: rustfmt (" +
                         bin + "/rustfmt): " + c.problem + "\n");
    // Asked not to, the tool does not run it.
    EXPECT_EQ(scratch.run("--no-rustfmt --item AppState " + sh_quote(kFixture), path_with(bin)).err,
              plain.err);
  }
}

TEST(ZelkExpandRustfmt, ItGetsTheCodeOnStandardInputAndItsOutputIsPrinted) {
  ScratchDir scratch;
  // Not executable: passed over for the next one on the PATH.
  const std::string skipped = fake_rustfmt(scratch, "skipped", "echo wrong", false);
  // The script leaves its arguments in `args` and its standard input in `input`, then prints a
  // fixed word that cannot be mistaken for the tool's own output.
  const std::string bin = fake_rustfmt(
      scratch, "bin",
      "printf '%s\\n' \"$*\" >" + sh_quote((scratch.path() / "args").string()) + "; cat >" +
          sh_quote((scratch.path() / "input").string()) + "; echo formatted");
  ToolRun plain = scratch.run("--no-rustfmt " + sh_quote(kFixture));
  ToolRun r = scratch.run(sh_quote(kFixture), path_with(skipped + ":" + bin));
  EXPECT_EQ(r.out, "formatted\n");
  // The fixture has diagnostics of its own, so the status stays 1 although the formatter
  // succeeded.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, plain.err);
  EXPECT_EQ(slurp(scratch.path() / "args"), "--edition 2021 --emit stdout\n");
  EXPECT_EQ(slurp(scratch.path() / "input"), plain.out);

  // It is told the crate's edition, whose keywords it must know.
  scratch.write("e2015/Cargo.toml", "[package]\nname = \"e\"\n");
  // The manifest names no edition, which Cargo takes as 2015. There `async` is still a plain
  // identifier and can name a field; from 2018 on it is a keyword.
  scratch.write("e2015/src/lib.rs", "#[derive(FromRef)] struct S { async: u8 }\n");
  EXPECT_EQ(scratch.run("e2015", path_with(bin)).status, 0);
  EXPECT_EQ(slurp(scratch.path() / "args"), "--edition 2015 --emit stdout\n");
  // The option wins over the edition of the manifest.
  EXPECT_EQ(scratch.run("--edition 2024 e2015", path_with(bin)).status, 0);
  EXPECT_EQ(slurp(scratch.path() / "args"), "--edition 2024 --emit stdout\n");

  // Nothing to format: it is not run.
  fs::remove(scratch.path() / "input");
  // The earlier runs left `input` behind, so it had to be removed first for its absence to prove
  // anything. A struct without derives expands to nothing.
  std::string none = scratch.write("none.rs", "struct Plain;\n");
  ToolRun empty = scratch.run(sh_quote(none), path_with(bin));
  EXPECT_EQ(empty.out, "");
  EXPECT_FALSE(fs::exists(scratch.path() / "input"));
}

TEST(ZelkExpandRustfmt, MegabytesThroughItDoNotBlock) {
  ScratchDir scratch;
  std::string source;
  // Several times what a pipe holds (64 KiB on Linux).
  for (int i = 0; i < 2000; ++i) {
    source += "#[derive(FromRef)] struct S" + std::to_string(i) + " { a: A, b: B }\n";
  }
  std::string file = scratch.write("big.rs", source);
  // Reads nothing until it has written a lot: a child fed through pipes
  // without care would wait on a full pipe forever here.
  const std::string bin =
      fake_rustfmt(scratch, "bin", "head -c 1000000 /dev/zero | tr '\\0' x; cat");
  ToolRun plain = scratch.run("--no-rustfmt " + sh_quote(file));
  // Makes sure the test does its job: 256 KiB is four times the pipe size above, so the code
  // cannot fit in a pipe unread.
  ASSERT_GT(plain.out.size(), 256u << 10);
  ToolRun r = scratch.run(sh_quote(file), path_with(bin));
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
  EXPECT_EQ(r.out.size(), plain.out.size() + 1000000);
  // The script's million bytes come first, so the code starts at offset 1000000. Comparing inside
  // EXPECT_TRUE keeps a failure from printing megabytes.
  EXPECT_TRUE(r.out.compare(1000000, std::string::npos, plain.out) == 0);
}

TEST(ZelkExpandRustfmt, FindProgramWalksThePathList) {
  ScratchDir scratch;
  const std::string a = fake_rustfmt(scratch, "a", "", false);
  const std::string b = fake_rustfmt(scratch, "b", "");
  // A directory normally has its execute bits set, so a search that checked just for permission to
  // execute would wrongly accept this one.
  fs::create_directories(scratch.path() / "b" / "dir" / "rustfmt");
  using zelk::expand_tool::find_program;
  EXPECT_EQ(find_program("rustfmt", a + ":" + b), b + "/rustfmt");
  EXPECT_EQ(find_program("rustfmt", ":" + b), b + "/rustfmt");  // no ./rustfmt here
  EXPECT_EQ(find_program("rustfmt", a), std::nullopt);
  EXPECT_EQ(find_program("rustfmt", b + "/dir"), std::nullopt);  // a directory
  EXPECT_EQ(find_program("rustfmt", ""), std::nullopt);
}

}  // namespace
