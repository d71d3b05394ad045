// Running the zelk-expand binary from tests: a scratch directory per test,
// shell quoting, and the exit status with both output streams.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zelk::testing {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string sh_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A fresh directory for the running test, removed after it.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("zelk-expand-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
             info->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `content` to `name` (a relative path; directories are made) and
  // returns the file's path.
  std::string write(const std::string& name, const std::string& content) const {
    std::filesystem::path p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

  // Runs `shell_prefix ZELK_EXPAND_BINARY args` (args already quoted) in
  // `cwd` (the scratch directory when empty); `shell_prefix` may set
  // variables, as in "PATH=/x NO_COLOR=1".
  ToolRun run(const std::string& args, const std::string& shell_prefix = "",
              const std::string& cwd = "") const {
    return run_program(ZELK_EXPAND_BINARY, args, shell_prefix, cwd);
  }

  // The same with another program.
  ToolRun run_program(const std::string& program, const std::string& args,
                      const std::string& shell_prefix = "", const std::string& cwd = "") const {
    const std::filesystem::path out = path_ / ".stdout";
    const std::filesystem::path err = path_ / ".stderr";
    // Standard input is empty unless `args` redirect it: theirs comes later
    // and wins.
    std::string cmd = "cd " + sh_quote(cwd.empty() ? path_.string() : cwd) + " && " + shell_prefix +
                      " " + sh_quote(program) + " </dev/null " + args + " >" +
                      sh_quote(out.string()) + " 2>" + sh_quote(err.string());
    const int raw = std::system(cmd.c_str());
    ToolRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace zelk::testing
