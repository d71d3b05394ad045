// The first run: scripts/run-example.sh prints the expansion of the example
// and nothing else on standard output, and scripts/install-deps.sh installs
// quietly, saying one line about it on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "lexer/lexer.hpp"
#include "zelk_expand_tool.hpp"

namespace {

namespace fs = std::filesystem;
using zelk::testing::ScratchDir;
using zelk::testing::sh_quote;
using zelk::testing::slurp;
using zelk::testing::ToolRun;

const std::string kSourceDir = ZELK_SOURCE_DIR;

ToolRun run_script(const ScratchDir& scratch, const std::string& command) {
  const fs::path out = scratch.path() / "script.out";
  const fs::path err = scratch.path() / "script.err";
  const int raw = std::system(
      (command + " >" + sh_quote(out.string()) + " 2>" + sh_quote(err.string()) + " </dev/null")
          .c_str());
  ToolRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

TEST(RunExample, PrintsTheExpansionAndNothingElse) {
  ScratchDir scratch;
  // Its own build tree (build-example/), at a pace that leaves the shared
  // machine some room.
  ToolRun r = run_script(scratch, "cd " + sh_quote(kSourceDir) +
                                      " && CMAKE_BUILD_PARALLEL_LEVEL=4 scripts/run-example.sh");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Exactly what the tool prints for the example...
  ToolRun tool = scratch.run("examples/app.rs", "", kSourceDir);
  EXPECT_EQ(tool.status, 0);
  EXPECT_EQ(r.out, tool.out);
  // ...which is Rust.
  zelk::TokenBuffer tokens;
  const zelk::Status lexed = zelk::lex(
      r.out, [](std::uint32_t, std::uint32_t) { return zelk::Span{0}; }, tokens);
  EXPECT_TRUE(lexed.ok()) << r.out;
  EXPECT_GT(tokens.size(), 100u);
  EXPECT_EQ(r.out.rfind("impl ::zelk::extract::FromRef<", 0), 0u) << r.out.substr(0, 200);
}

// A PATH of stand-ins: `id` says root, apt-get and dpkg record what they are
// asked and chatter on both streams, and a few real tools the script uses.
class FakeMachine {
 public:
  FakeMachine(const ScratchDir& scratch, bool apt_fails) : scratch_(scratch) {
    bin_ = scratch.path() / "bin";
    fs::create_directories(bin_);
    for (const char* tool : {"mktemp", "rm", "cat"}) {
      for (const char* dir : {"/usr/bin", "/bin"}) {
        if (fs::exists(fs::path(dir) / tool)) {
          fs::create_symlink(fs::path(dir) / tool, bin_ / tool);
          break;
        }
      }
    }
    script("id", "echo 0");
    script("dpkg", "exit 1");  // nothing is installed
    script("apt-get", "echo \"$*\" >>" + sh_quote(log()) +
                          "; echo 'Selecting previously unselected package'; echo 'debconf: "
                          "noise' >&2; exit " +
                          (apt_fails ? "100" : "0"));
  }
  void script(const std::string& name, const std::string& body) const {
    const fs::path p = bin_ / name;
    scratch_.write(fs::relative(p, scratch_.path()).string(), "#!/bin/sh\n" + body + "\n");
    ::chmod(p.c_str(), 0755);
  }
  std::string log() const { return (scratch_.path() / "apt.log").string(); }
  ToolRun install(const std::string& args) const {
    return run_script(scratch_, "PATH=" + sh_quote(bin_.string()) + " /bin/bash " +
                                    sh_quote(kSourceDir + "/scripts/install-deps.sh") + " " + args);
  }

 private:
  const ScratchDir& scratch_;
  fs::path bin_;
};

TEST(InstallDeps, TheToolsSetQuietlyInOneLine) {
  ScratchDir scratch;
  FakeMachine machine(scratch, false);
  ToolRun r = machine.install("--tool");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "installing cmake ninja-build g++ (apt-get)\n");
  EXPECT_EQ(slurp(machine.log()),
            "update -qq\ninstall -y -qq --no-install-recommends cmake ninja-build g++\n");

  // With a compiler, cmake and ninja there, nothing to do and nothing said.
  fs::remove(machine.log());
  for (const char* present : {"cmake", "ninja", "c++"}) machine.script(present, "exit 0");
  ToolRun again = machine.install("--tool");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out + again.err, "");
  EXPECT_FALSE(fs::exists(machine.log()));
}

TEST(InstallDeps, TheTestSetAndAFailingApt) {
  ScratchDir scratch;
  FakeMachine machine(scratch, false);
  machine.script("cargo", "exit 0");
  ToolRun all = machine.install("");
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, "");
  // One line naming the compilers, test libraries and crate sources.
  EXPECT_EQ(all.err.find('\n'), all.err.size() - 1) << all.err;
  for (const char* p :
       {"installing cmake ninja-build g++ g++-11 clang libclang-rt-14-dev clang-format",
        "librust-trybuild-dev", "librust-syn-dev", "(apt-get)"}) {
    EXPECT_NE(all.err.find(p), std::string::npos) << p << " in " << all.err;
  }

  ScratchDir failing_scratch;
  FakeMachine failing(failing_scratch, true);
  ToolRun r = failing.install("--tool");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // apt's own words, shown now that they matter.
  EXPECT_EQ(r.err,
            "installing cmake ninja-build g++ (apt-get)\n"
            "Selecting previously unselected package\n"
            "debconf: noise\n"
            "apt-get failed\n");
}

}  // namespace
