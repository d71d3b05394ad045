// Every error of the frame, the helper-attribute rules and FromRef, read back
// from the tool's JSON diagnostics: the message, and the exact source range
// that rustc's carets would cover.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Case {
  std::string line;     // one line of the source file
  std::string message;  // expected message; empty for a line without error
  std::string covered;  // the text the error's range covers, on this line
  int nth = 0;          // which occurrence of `covered`: 0 the first, -1 the last
};

// As rustc's JSON has it: 1-based lines and character columns, end exclusive.
std::string expected_range(const Case& c, std::size_t line_index) {
  std::size_t at = c.nth < 0 ? c.line.rfind(c.covered) : c.line.find(c.covered);
  for (int i = 0; i < c.nth && at != std::string::npos; ++i) at = c.line.find(c.covered, at + 1);
  EXPECT_NE(at, std::string::npos) << c.covered << " is not on: " << c.line;
  const std::string line = std::to_string(line_index + 1);
  return line + ":" + std::to_string(at + 1) + "-" + line + ":" +
         std::to_string(at + 1 + c.covered.size());
}

std::string run_json(const std::string& source, int& status) {
  const fs::path dir =
      fs::temp_directory_path() / ("zelk-json-errors-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "errors.rs";
  std::ofstream(file, std::ios::binary) << source;
  const fs::path err = dir / "stderr";
  const std::string cmd = std::string("'") + ZELK_EXPAND_BINARY +
                          "' --no-rustfmt --error-format=json '" + file.string() +
                          "' >/dev/null 2>'" + err.string() + "'";
  const int raw = std::system(cmd.c_str());
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(err, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  fs::remove_all(dir);
  return ss.str();
}

TEST(ZelkExpandJson, FrameAttributeAndFromRefErrorsSitWhereTheyBelong) {
  const std::vector<Case> cases = {
      // FromRef and TypedPath take structs only.
      {"#[derive(FromRef)] enum E { A }", "expected `struct`", "enum"},
      {"#[derive(TypedPath)] union U { a: u8 }", "expected `struct`", "union"},
      // An error spanning a whole parameter list.
      {"#[derive(FromRef)] struct G<'a, T: Clone, const N: usize> { a: &'a T }",
       "`#[derive(FromRef)]` doesn't support generics", "<'a, T: Clone, const N: usize>"},
      // Attribute shapes and the argument-list loop, through #[from_ref(...)];
      // each field reports its own error.
      {"#[derive(FromRef)] struct A {", "", ""},
      {"  #[from_ref] a: u8,", "expected attribute arguments in parentheses: #[from_ref(...)]",
       "from_ref"},
      {"  #[from_ref = \"skip\"] b: u8,", "expected parentheses: #[from_ref(...)]", "="},
      {"  #[from_ref(foo)] c: u8,", "expected `skip`", "foo"},
      {"  #[from_ref(skip,, skip)] d: u8,", "expected `skip`", ",", 1},
      {"  #[from_ref(skip)] #[from_ref(skip)] e: u8,", "`skip` specified more than once", "skip",
       -1},
      {"  #[from_ref(skip, skip)] #[from_ref(bad)] #[from_ref(worse)] f: u8,", "expected `skip`",
       "bad"},
      {"  #[from_ref[skip]] #[::from_ref(x)] #[a::from_ref(x)] g: u8,", "", ""},
      {"}", "", ""},
      // Keyword-value settings, through the typed path's `rejection(...)`.
      {"#[derive(TypedPath)] #[typed_path(\"/\", rejection)] struct P1;",
       "unexpected end of input, expected parentheses", ")", -1},
      {"#[derive(TypedPath)] #[typed_path(\"/\", rejection = R)] struct P2;",
       "expected parentheses", "="},
      {"#[derive(TypedPath)] #[typed_path(\"/\", rejection(A B))] struct P3;",
       "unexpected token, expected `)`", "B"},
      {"#[derive(TypedPath)] #[typed_path(\"/\", rejection(A), rejection(B))] struct P4;",
       "`rejection` specified more than once", "rejection", -1},
      {"#[derive(TypedPath)] #[typed_path(rejection(A))] #[typed_path(\"/\", rejection(B))] "
       "struct P5;",
       "`rejection` specified more than once", "rejection", -1},
  };
  std::string source;
  std::vector<std::string> want;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    source += cases[i].line + "\n";
    if (!cases[i].message.empty()) {
      want.push_back(cases[i].message + " @ " + expected_range(cases[i], i));
    }
  }

  int status = 0;
  const std::string json = run_json(source, status);
  EXPECT_EQ(status, 1);

  const std::regex object(
      "^\\{\"message\":\"((?:[^\"\\\\]|\\\\.)*)\",\"level\":\"error\",\"spans\":\\[\\{[^}]*"
      "\"line_start\":(\\d+),\"line_end\":(\\d+),\"column_start\":(\\d+),\"column_end\":(\\d+),"
      "\"is_primary\":true\\}\\],\"rendered\":\"");
  std::vector<std::string> got;
  std::istringstream lines(json);
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(l, m, object)) << l;
    got.push_back(m[1].str() + " @ " + m[2].str() + ":" + m[4].str() + "-" + m[3].str() + ":" +
                  m[5].str());
  }
  EXPECT_EQ(got, want) << json;
}

// A lexing error next to a multi-byte character covers it whole, as rustc
// does, in bytes and in characters.
TEST(ZelkExpandJson, LexingErrorsEndOnCharacterBoundaries) {
  int status = 0;
  const std::string json = run_json("const X: &str = r#\xE2\x86\x92\"x\"#;\n", status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(json.find("\"byte_start\":16,\"byte_end\":21,\"line_start\":1,\"line_end\":1,"
                      "\"column_start\":17,\"column_end\":20,"),
            std::string::npos)
      << json;
}

}  // namespace
