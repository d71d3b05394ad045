/*
 * Runs a formatter as a child process and returns either its output or a short reason for failure.
 * find_program looks up an executable in a PATH-style list; run_rustfmt takes a program path,
 * writes the code to one temporary file and gives the child that file and two empty ones as its
 * standard streams. The parent waits for the child to end before reading, so the output is
 * complete by then. Every early return leaves ok false and sets problem.
 */
#include "zelk-expand/rustfmt.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace zelk::expand_tool {
namespace {

// An anonymous temporary file: unlinked at once, so nothing is left behind
// whatever happens; -1 on failure.
int temp_file() {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/zelk-expand-XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  // The child's descriptor will share this file offset, so without the rewind it would start at
  // the end and read no input.
  return ::lseek(fd, 0, SEEK_SET) == 0;
}

bool read_all(int fd, std::string& out) {
  // The child's writes have moved the shared offset to the end of its output, hence the rewind
  // before reading.
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string first_line(const std::string& text) {
  std::string_view s = text;
  while (!s.empty() && (s.front() == '\n' || s.front() == ' ')) s.remove_prefix(1);
  return std::string(s.substr(0, s.find('\n')));
}

}  // namespace

std::optional<std::string> find_program(std::string_view name, std::string_view path_list) {
  for (;;) {
    auto colon = path_list.find(':');
    // Without a colon, substr takes the whole rest. `/a::/b` is tried as `/a`, `.` and `/b`, in
    // that order.
    std::string dir(path_list.substr(0, colon));
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + std::string(name);
    struct stat st;
    // Directories can pass the X_OK check too, so a regular file is required first.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    path_list.remove_prefix(colon + 1);
  }
}

Formatted run_rustfmt(const std::string& program, const std::string& code, Edition edition) {
  Formatted result;
  Fd in{temp_file()};
  Fd out{temp_file()};
  Fd err{temp_file()};
  if (in.fd < 0 || out.fd < 0 || err.fd < 0 || !write_all(in.fd, code)) {
    result.problem = std::string("no temporary file for it: ") + std::strerror(errno);
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates lack the close-on-exec flag, so they stay open in the program while the
  // O_CLOEXEC originals close.
  posix_spawn_file_actions_adddup2(&actions, in.fd, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd, 2);
  char arg0[] = "rustfmt";
  char edition_flag[] = "--edition";
  // posix_spawn takes writable strings.
  constexpr const char kYears[][5] = {"2015", "2018", "2021", "2024"};
  char year[5];
  // The enumerator's value picks the row, so the table has to keep the order of Edition; the five
  // bytes include the terminating null.
  std::memcpy(year, kYears[static_cast<int>(edition)], sizeof year);
  char emit[] = "--emit";
  char to[] = "stdout";
  char* argv[] = {arg0, edition_flag, year, emit, to, nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so strerror gets that and not errno.
  if (spawned != 0) {
    result.problem = std::string("cannot run it: ") + std::strerror(spawned);
    return result;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.problem = std::string("lost it: ") + std::strerror(errno);
      return result;
    }
  }

  std::string diagnostics;
  read_all(err.fd, diagnostics);
  if (WIFSIGNALED(status)) {
    result.problem = "it was killed by signal " + std::to_string(WTERMSIG(status));
    return result;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.problem = "it exited with status " + std::to_string(WEXITSTATUS(status));
    if (std::string line = first_line(diagnostics); !line.empty()) result.problem += ": " + line;
    return result;
  }
  if (!read_all(out.fd, result.text)) {
    result.problem = std::string("cannot read its output: ") + std::strerror(errno);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace zelk::expand_tool
