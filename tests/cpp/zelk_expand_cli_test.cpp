// zelk-expand's terminal habits: --version, --help naming every option, the
// option forms it accepts, and rustc's colors on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <set>
#include <string>

#include "lib/macros.hpp"
#include "zelk_expand_tool.hpp"

namespace {

using zelk::testing::ScratchDir;
using zelk::testing::sh_quote;
using zelk::testing::slurp;
using zelk::testing::ToolRun;

// Runs the built tool as a child process and checks what a user sees: exit status, standard output
// and standard error. Status 0 goes with a full expansion, 1 with errors found in the source, and
// 2 with a command line or input that can't be used. For colors, standard error is also sent to a
// pseudo-terminal, which is read back after the tool has exited. Colored text is compared with its
// escape sequences, so their order and extent count as well as the words.
TEST(ZelkExpandCli, VersionIsThePackagesVersion) {
  std::smatch m;
  const std::string manifest = slurp(std::string(ZELK_SOURCE_DIR) + "/Cargo.toml");
  ASSERT_TRUE(std::regex_search(manifest, m, std::regex("\nversion = \"([^\"]+)\"")));
  ScratchDir scratch;
  for (const char* flag : {"--version", "-V"}) {
    ToolRun r = scratch.run(flag);
    EXPECT_EQ(r.status, 0) << flag;
    EXPECT_EQ(r.out, "zelk-expand " + m[1].str() + "\n") << flag;
    EXPECT_EQ(r.err, "") << flag;
  }
}

TEST(ZelkExpandCli, HelpListsEveryOptionAndEveryOptionItListsWorks) {
  ScratchDir scratch;
  ToolRun help = scratch.run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(scratch.run("-h").out, help.out);
  // Compared as a whole with what the help lists, so an option added to or dropped from the help
  // must be changed here too.
  const std::set<std::string> options = {
      "--item",  "--edition",  "--manifest-path", "--package", "-p",        "--error-format",
      "--color", "--features", "--no-rustfmt",    "--help",    "--version", "-h",
      "-V"};
  std::set<std::string> listed;
  // An option has to follow a separator, so the hyphen in a word such as `zelk-expand` doesn't
  // count. The second group leaves the separator out and stops at `=`, so `--item=A` would be
  // listed as `--item`. A bare `--` has no letter after it and isn't picked up.
  const std::regex option("(^|[ ,])(--?[a-zA-Z][a-z-]*)");
  // The default-built iterator `end` marks the end of the matches. The iterators point into
  // `help.out`, which must stay alive and unchanged during the loop.
  for (std::sregex_iterator it(help.out.begin(), help.out.end(), option), end; it != end; ++it) {
    listed.insert((*it)[2].str());
  }
  EXPECT_EQ(listed, options) << help.out;
  for (const char* value : {"human", "short", "json", "auto", "always", "never"}) {
    EXPECT_NE(help.out.find(value), std::string::npos) << value;
  }
  // Driven by the shared macro table, so a derive added there but not to the help fails the test.
  for (const zelk::MacroDecl& m : zelk::kMacros) {
    if (m.kind == zelk::MacroKind::Derive) {
      EXPECT_NE(help.out.find(m.name), std::string::npos) << m.name;
    }
  }
  // Each option, with a value where it takes one, is accepted.
  const std::string file = scratch.write("a.rs", "#[derive(FromRef)] struct A { b: B }\n");
  // Options with a value appear in both forms, with a space and with `=`. The last entry, `--`,
  // only ends the options, and the path after it is still read as the input.
  for (const char* args : {"--item A", "--item=A", "--error-format json", "--error-format=short",
                           "--color never", "--color=always", "--no-rustfmt", "--edition 2015",
                           "--edition=2024", "--features checks", "--features=checks", "--"}) {
    ToolRun r = scratch.run(std::string(args) + " " + sh_quote(file));
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
    EXPECT_NE(r.out.find("impl ::zelk::extract::FromRef<A> for B {"), std::string::npos) << args;
  }
}

// Each row must give status 2, nothing on standard output, and its message before the usage text.
// `--colorful` isn't taken for `--color` with something after it, `--item` after `--` is a file
// name, and one unknown entry spoils a whole feature list.
TEST(ZelkExpandCli, UsageErrors) {
  ScratchDir scratch;
  // The file exists, though empty, so a complaint about a missing input can't hide the error a row
  // is after.
  scratch.write("a.rs", "");
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"--color=rainbow a.rs", "error: unknown color choice `rainbow` (auto, always or never)\n"},
      {"--colorful a.rs", "error: unknown option `--colorful`\n"},
      {"a.rs --item", "error: `--item` needs a value\n"},
      {"a.rs --error-format", "error: `--error-format` needs a value\n"},
      {"--error-format=xml a.rs", "error: unknown error format `xml` (human, short or json)\n"},
      {"-- --item", "error: cannot read `--item`: No such file or directory\n"},
      {"a.rs -- a.rs", "error: more than one input file\n"},
      {"--no-rustfmt", "error: no input file\n"},
      {"--edition=2019 a.rs", "error: unknown edition `2019` (2015, 2018, 2021 or 2024)\n"},
      {"a.rs --edition", "error: `--edition` needs a value\n"},
      {"-p", "error: `-p` needs a value\n"},
      {"-p app a.rs", "error: PATH cannot be given with --manifest-path or --package\n"},
      {"--manifest-path=Cargo.toml a.rs",
       "error: PATH cannot be given with --manifest-path or --package\n"},
      {"--features=checks,tls a.rs", "error: unknown feature `tls` (checks)\n"},
  };
  for (const Case& c : cases) {
    ToolRun r = scratch.run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find("usage: zelk-expand"), std::string::npos) << c.args;
  }
}

// Standard error on a pseudo-terminal: what the tool wrote there.
class Terminal {
 public:
  // A failing step leaves `slave_` at -1, which is what ok() reports; nothing is thrown.
  Terminal() {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    // Access has to be granted and the lock taken off before the other end can be opened.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    // ptsname returns a pointer to static storage that a later call may overwrite, so the name is
    // copied.
    name_ = ::ptsname(master_);
    // Held open so that what the tool writes waits here after it exits.
    slave_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  // Each end is closed only if it was opened, so a constructor that gave up halfway is covered.
  ~Terminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  const std::string& name() const { return name_; }

  // Everything written so far, without the terminal's carriage returns.
  std::string drain() {
    std::string out;
    char buf[4096];
    for (;;) {
      // The descriptor is non-blocking, so once everything is read this returns -1 and the loop
      // ends. A blocking read would wait here for good, because `slave_` is still open and no end
      // of file comes.
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        // The terminal turns each newline written to it into a carriage return and a newline.
        // Dropping the first lets the text compare equal to one written with plain newlines.
        if (buf[i] != '\r') out += buf[i];
      }
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

// Codes 1 and 91 are bold and bright red, 94 is bright blue, and 0 resets. The carets mark columns
// 28 to 30, the `<T>` of the source line.
const std::string kError =
    "\x1b[1m\x1b[91merror\x1b[0m\x1b[1m: `#[derive(FromRef)]` doesn't support generics\x1b[0m\n"
    " \x1b[1m\x1b[94m--> \x1b[0mg.rs:1:28\n"
    "  \x1b[1m\x1b[94m|\x1b[0m\n"
    "\x1b[1m\x1b[94m1\x1b[0m \x1b[1m\x1b[94m|\x1b[0m #[derive(FromRef)] struct S<T> { a: T }\n"
    "  \x1b[1m\x1b[94m|\x1b[0m                            \x1b[1m\x1b[91m^^^\x1b[0m\n"
    "\n";
// The text of kError without its escape sequences. A change to the wording or layout of one has to
// be made in both.
const std::string kPlainError =
    "error: `#[derive(FromRef)]` doesn't support generics\n"
    " --> g.rs:1:28\n"
    "  |\n"
    "1 | #[derive(FromRef)] struct S<T> { a: T }\n"
    "  |                            ^^^\n"
    "\n";

TEST(ZelkExpandCli, ColorsOnATerminalUnlessToldOtherwise) {
  Terminal tty;
  // Some build environments offer no pseudo-terminal, and that says nothing about the tool, so the
  // test is skipped there.
  if (!tty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  ScratchDir scratch;
  scratch.write("g.rs", "#[derive(FromRef)] struct S<T> { a: T }\n");
  struct Case {
    const char* options;
    const char* env;
    bool to_terminal;
    bool colored;
  };
  // NO_COLOR decides only while the choice is left to the tool; an explicit `--color` goes before
  // both the variable and the kind of output.
  const Case cases[] = {
      {"", "", true, true},
      {"--color=auto", "", true, true},
      {"", "NO_COLOR=1", true, false},
      {"", "NO_COLOR=", true, true},  // set but empty: as if unset
      {"--color=never", "", true, false},
      {"", "", false, false},
      {"--color=always", "", false, true},
      {"--color=always", "NO_COLOR=1", false, true},  // asked for explicitly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env) + " zelk-expand " + c.options +
                 (c.to_terminal ? " 2>tty" : " 2>file"));
    std::string args = std::string("--no-rustfmt ") + c.options + " g.rs";
    std::string err;
    if (c.to_terminal) {
      // Goes through the shell so that standard error can be redirected to the terminal by name.
      // The variable stands right before the program, after the `&&`, so it is set for that one
      // command.
      const int raw = std::system(("cd " + sh_quote(scratch.path().string()) + " && " + c.env +
                                   " " + sh_quote(ZELK_EXPAND_BINARY) + " " + args +
                                   " >/dev/null 2>" + sh_quote(tty.name()))
                                      .c_str());
      // std::system returns a wait status, from which the exit code has to be extracted. It is 1
      // because the derive refuses generics.
      EXPECT_EQ(WEXITSTATUS(raw), 1);
      // Read once the tool has exited, so nothing is still to come. All rows share the terminal,
      // so each must empty it or its text would turn up in the next.
      err = tty.drain();
    } else {
      ToolRun r = scratch.run(args, c.env);
      EXPECT_EQ(r.status, 1);
      err = r.err;
    }
    EXPECT_EQ(err, c.colored ? kError : kPlainError);
  }
}

TEST(ZelkExpandCli, ColorsOfWarningsShortFormAndJson) {
  ScratchDir scratch;
  // One source for both severities: the missing module is only a warning and the run goes on to
  // the enum, whose error sets the status.
  scratch.write("lib.rs", "mod gone;\n#[derive(FromRef)] enum E {}\n");
  ToolRun human = scratch.run("--no-rustfmt --color=always lib.rs");
  EXPECT_EQ(human.status, 1);
  // Keeps the text up to and including the first blank line, which is the warning alone; the error
  // after it isn't compared here. If there were no blank line, npos + 2 would wrap to 1 and leave
  // a single character, which fails the comparison.
  EXPECT_EQ(human.err.substr(0, human.err.find("\n\n") + 2),
            "\x1b[1m\x1b[93mwarning\x1b[0m\x1b[1m: file not found for module `gone`\x1b[0m\n"
            " \x1b[1m\x1b[94m--> \x1b[0mlib.rs:1:1\n"
            "  \x1b[1m\x1b[94m|\x1b[0m\n"
            "\x1b[1m\x1b[94m1\x1b[0m \x1b[1m\x1b[94m|\x1b[0m mod gone;\n"
            "  \x1b[1m\x1b[94m|\x1b[0m \x1b[1m\x1b[93m^^^^^^^^^\x1b[0m\n"
            "  \x1b[1m\x1b[94m|\x1b[0m\n"
            "  \x1b[1m\x1b[94m= \x1b[0m\x1b[1mhelp\x1b[0m: to create the module `gone`, create "
            "file \"gone.rs\" or \"gone/mod.rs\"\n"
            "\n");
  ToolRun short_form = scratch.run("--no-rustfmt --color=always --error-format=short lib.rs");
  EXPECT_EQ(short_form.err,
            "lib.rs:1:1: \x1b[1m\x1b[93mwarning\x1b[0m: file not found for module `gone`\n"
            "lib.rs:2:20: \x1b[1m\x1b[91merror\x1b[0m: expected `struct`\n");
  // JSON is meant for programs, so even `--color=always` adds nothing to it.
  ToolRun json = scratch.run("--no-rustfmt --color=always --error-format=json lib.rs");
  EXPECT_EQ(json.err, scratch.run("--no-rustfmt --color=never --error-format=json lib.rs").err);
  // Needed beside the comparison above, which would also hold if both runs wrote escape sequences.
  EXPECT_EQ(json.err.find('\x1b'), std::string::npos) << json.err;
}

// `--features checks` adds what `#[debug_handler]` writes with the crate's
// `checks` feature; without it the attribute writes nothing.
TEST(ZelkExpandCli, FeaturesChecksShowsTheChecksOfHandlers) {
  ScratchDir scratch;
  const std::string file =
      scratch.write("a.rs",
                    "#[zelk_macros::debug_handler]\nasync fn ok(a: A) {}\n#[debug_handler(x)]\n"
                    "async fn bad() {}\n#[derive(FromRef)] struct S { b: B }\n");
  ToolRun plain = scratch.run("--no-rustfmt " + sh_quote(file));
  // The bad argument `x` goes unreported here, since the attribute isn't expanded at all without
  // the feature.
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.find("request_extractor"), std::string::npos) << plain.out;
  ToolRun checked = scratch.run("--no-rustfmt --features checks " + sh_quote(file));
  // The error comes from `bad` alone. The checks for `ok` and the derive at the end must still be
  // in the output.
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("request_extractor::< _, A > ();"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("impl ::zelk::extract::FromRef<S> for B"), std::string::npos);
  // The prefix stops before the file name, which may be printed with its directory; the position
  // is looked for separately.
  EXPECT_EQ(checked.err.rfind("error: expected `state`\n --> ", 0), 0u) << checked.err;
  EXPECT_NE(checked.err.find("a.rs:3:17"), std::string::npos) << checked.err;
}

}  // namespace
