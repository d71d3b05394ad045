// zelk-expand end to end: exit codes, the three diagnostic formats, layout of
// the output, and inputs that must not crash it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "growth.hpp"
#include "harness.hpp"
#include "lexer/lexer.hpp"
#include "zelk-expand/pretty.hpp"
#include "zelk-expand/token_text.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the built binary through the shell on small Rust sources and compares its exit status and
// both output streams with exact text. The fixture gives each test its own temporary directory; a
// test writes a source there, runs the tool on it and gets the captured streams back in a ToolRun.
// The statuses tell outcomes apart: 0 for a clean expansion, 1 when a derive reports an error, 2
// when the arguments or the input cannot be used. The tests at the end skip the binary and call
// the lexer and the pretty printer in-process.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

class ZelkExpand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in separate processes
    // out of each other's files.
    dir_ = fs::temp_directory_path() /
           ("zelk-expand-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& content) {
    fs::path p = dir_ / name;
    // The stream is a temporary, closed at the end of this statement, so the content is in the
    // file before the tool starts. Binary mode keeps the bytes as given, which the invalid UTF-8
    // test relies on.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Runs the tool with `args` (already quoted), optionally with `stdin_file`.
  // These tests are about the tool's own layout: rustfmt stays out of it.
  ToolRun run(const std::string& args, const std::string& stdin_file = "") {
    // Each run overwrites these two files, so a test that runs the tool twice compares the copies
    // held in the ToolRun values.
    fs::path out = dir_ / "stdout";
    fs::path err = dir_ / "stderr";
    // Paths are put between single quotes without escaping, so they must not contain a single
    // quote themselves. A double quote, as in one test below, is fine.
    std::string cmd = std::string("'") + ZELK_EXPAND_BINARY + "' --no-rustfmt " + args + " >'" +
                      out.string() + "' 2>'" + err.string() + "'";
    if (!stdin_file.empty()) cmd += " <'" + stdin_file + "'";
    int raw = std::system(cmd.c_str());
    ToolRun r;
    // A tool killed by a signal gives 128 plus its number whether the shell reports the death or
    // dies with it: a segmentation fault, signal 11, gives 139. A crash is thus never taken for
    // one of the expected statuses 0, 1 and 2.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }

  fs::path dir_;
};

constexpr const char* kGenerics =
    "#[derive(FromRef)]\n"
    "struct S<'a, T> { a: &'a T }\n";

TEST_F(ZelkExpand, SuccessPrintsTheCodeLaidOut) {
  // One source covers several rules: the derive is found under a path and beside other derives, a
  // skipped field gets no impl, items without the derive leave no trace, and modules are searched.
  // The tuple field is read as `state.0`, and being a shared reference it is returned without a
  // clone.
  std::string file = write("ok.rs",
                           "use x::y;\n"
                           "#[derive(Clone, zelk::FromRef)]\n"
                           "struct AppState { pool: Pool, #[from_ref(skip)] k: K }\n"
                           "fn unrelated() {}\n"
                           "mod inner {\n"
                           "    #[derive(FromRef)]\n"
                           "    struct Inner(&'static str);\n"
                           "}\n");
  ToolRun r = run("'" + file + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "impl ::zelk::extract::FromRef<AppState> for Pool {\n"
            "    fn from_ref(state: &AppState) -> Self {\n"
            "        ::std::clone::Clone::clone(&state.pool)\n"
            "    }\n"
            "}\n"
            "\n"
            "impl ::zelk::extract::FromRef<Inner> for &'static str {\n"
            "    fn from_ref(state: &Inner) -> Self {\n"
            "        state.0\n"
            "    }\n"
            "}\n");
}

TEST_F(ZelkExpand, NoDerivesNoOutput) {
  std::string file =
      write("none.rs", "#![allow(dead_code)]\nfn main() {}\n#[derive(Debug)] struct S;\n");
  ToolRun r = run("'" + file + "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST_F(ZelkExpand, BundledExampleExpands) {
  // The example must expand without a diagnostic. Its output is checked by pieces, one for each
  // kind of impl, and not as a whole.
  ToolRun r = run(std::string("'") + ZELK_SOURCE_DIR + "/examples/app.rs'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* piece : {"impl ::zelk::extract::FromRef<AppState> for DatabasePool {",
                            "::zelk::extract::FromRequestParts<DatabasePool> for Context",
                            "impl<S> ::zelk::extract::FromRequest<S> for NewUser",
                            "impl ::zelk_extra::routing::TypedPath for UserFile {",
                            "impl ::zelk_extra::routing::TypedPath for Health {"}) {
    EXPECT_NE(r.out.find(piece), std::string::npos) << piece;
  }
  // Source order.
  EXPECT_LT(r.out.find("for DatabasePool"), r.out.find("for Context"));
  EXPECT_LT(r.out.find("for NewUser"), r.out.find("for UserFile"));
}

TEST_F(ZelkExpand, HumanFormat) {
  std::string file = write("g.rs", kGenerics);
  ToolRun r = run("'" + file + "'");
  EXPECT_EQ(r.status, 1);
  // The error goes to both streams: standard output gets a `compile_error!` in place of the impl,
  // so a build that uses the output fails with the same message.
  EXPECT_EQ(r.out,
            "::core::compile_error! { \"`#[derive(FromRef)]` doesn't support generics\" }\n");
  EXPECT_EQ(r.err,
            "error: `#[derive(FromRef)]` doesn't support generics\n"
            " --> " +
                file +
                ":2:9\n"
                "  |\n"
                "2 | struct S<'a, T> { a: &'a T }\n"
                "  |         ^^^^^^^\n"
                "\n");
  // The default is human.
  EXPECT_EQ(run("--error-format=human '" + file + "'").err, r.err);
}

TEST_F(ZelkExpand, HumanFormatOverSeveralLinesAndWideGutters) {
  std::string source(9, '\n');
  source += "#[derive(FromRequest)]\nunion U {\n\ta: u8,\n}\n";
  std::string file = write("u.rs", source);
  ToolRun r = run("'" + file + "'");
  EXPECT_EQ(r.status, 1);
  // The range covers three lines, each underlined by itself. The tab is shown as four spaces and
  // the carets follow the shown text: `a: u8,` has six characters, so its line gets ten carets.
  EXPECT_EQ(r.err,
            "error: expected `struct` or `enum`\n"
            "  --> " +
                file +
                ":11:1\n"
                "   |\n"
                "11 | union U {\n"
                "   | ^^^^^^^^^\n"
                "12 |     a: u8,\n"
                "   | ^^^^^^^^^^\n"
                "13 | }\n"
                "   | ^\n"
                "\n");
}

TEST_F(ZelkExpand, ShortFormatOneLinePerError) {
  std::string file = write("f.rs",
                           "#[derive(FromRef)]\n"
                           "struct S { #[from_ref(nope)] a: A, #[from_ref] b: B, c: C }\n" +
                               std::string(kGenerics));
  ToolRun r = run("--error-format=short '" + file + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, file + ":2:23: error: expected `skip`\n" + file +
                       ":2:38: error: expected attribute arguments in parentheses: "
                       "#[from_ref(...)]\n" +
                       file + ":4:9: error: `#[derive(FromRef)]` doesn't support generics\n");
  // The field that is fine is still written.
  EXPECT_NE(r.out.find("impl ::zelk::extract::FromRef<S> for C {"), std::string::npos);
}

TEST_F(ZelkExpand, JsonFormat) {
  // A two-byte character before the range: columns count characters.
  std::string file = write("j.rs", "/* é */ #[derive(FromRef)] struct S<T> { a: T }\n");
  ToolRun r = run("--error-format=json '" + file + "'");
  EXPECT_EQ(r.status, 1);
  // The backslashes are doubled because this is the text inside a JSON string, where a line break
  // is written as an escape. The human format is repeated there, with 35 spaces up to the carets
  // at column 36.
  std::string rendered =
      "error: `#[derive(FromRef)]` doesn't support generics\\n --> " + file +
      ":1:36\\n  |\\n1 | /* é */ #[derive(FromRef)] struct S<T> { a: T }\\n  | " +
      std::string(35, ' ') + "^^^\\n";
  // Byte offsets count from 0 and columns from 1. Before `<` stand 35 characters but 36 bytes, as
  // `é` takes two, so both starts come out as 36 here. Both ends are exclusive: 36 plus the three
  // characters of `<T>` is 39.
  EXPECT_EQ(r.err,
            "{\"message\":\"`#[derive(FromRef)]` doesn't support generics\",\"level\":\"error\","
            "\"spans\":[{\"file_name\":\"" +
                file +
                "\",\"byte_start\":36,\"byte_end\":39,\"line_start\":1,\"line_end\":1,"
                "\"column_start\":36,\"column_end\":39,\"is_primary\":true}],\"rendered\":\"" +
                rendered + "\"}\n");
}

TEST_F(ZelkExpand, JsonEscapesMessagesAndNames) {
  std::string file = write("we\"ird.rs", "#[derive(FromRef)] enum E {}\n");
  ToolRun r = run("--error-format=json '" + file + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\"message\":\"expected `struct`\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("we\\\"ird.rs"), std::string::npos) << r.err;
  // The first line break must also be the last byte, which holds when the record fills exactly one
  // line.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line per diagnostic";
}

TEST_F(ZelkExpand, StandardInput) {
  std::string file = write("in.rs", kGenerics);
  // The argument `-` selects standard input, and diagnostics then use `<stdin>` where the file
  // name would stand.
  ToolRun r = run("--error-format=short -", file);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "<stdin>:2:9: error: `#[derive(FromRef)]` doesn't support generics\n");
}

TEST_F(ZelkExpand, UsageAndFileErrorsExitWithTwo) {
  std::string file = write("ok.rs", "struct S;\n");
  const char* cases[] = {"", "--error-format=xml 'ok.rs'", "--frobnicate 'ok.rs'",
                         "'/nonexistent/zelk/file.rs'", "a.rs b.rs"};
  for (const char* args : cases) {
    ToolRun r = run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    // Searching backwards from position 0 can match just at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << args << ": " << r.err;
  }
}

TEST_F(ZelkExpand, LexingErrorsExitWithTwoAndSayWhere) {
  struct Case {
    const char* source;
    const char* expected;  // short form, after the file name
  };
  // The unterminated string is reported at its opening quote, column 17, and not at the end of the
  // file. The bad delimiters are reported at the closing one: the `}` at column 20 meets a `(`
  // that is still open.
  const Case cases[] = {
      {"struct S;\nconst X: &str = \"open", ":2:17: error: unterminated double quote string\n"},
      {"fn f() {}\n)\n", ":2:1: error: unexpected closing delimiter: `)`\n"},
      {"struct S { a: (u8, }\n", ":1:20: error: mismatched closing delimiter: `}`\n"},
  };
  for (const auto& c : cases) {
    std::string file = write("lex.rs", c.source);
    ToolRun r = run("--error-format=short '" + file + "'");
    // The status is 2, not 1, because the input fails before a derive can look at it, and nothing
    // is printed for the part before the error.
    EXPECT_EQ(r.status, 2) << c.source;
    EXPECT_EQ(r.out, "") << c.source;
    EXPECT_EQ(r.err, file + c.expected) << c.source;
  }
}

TEST_F(ZelkExpand, InvalidUtf8OnStandardInput) {
  std::string file = write("bad.rs", "#[derive(FromRef)]\nstruct S { a: A }\n// \xff\xfe\n");
  ToolRun r = run("-", file);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("UTF-8"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("<stdin>:3:4"), std::string::npos) << r.err;
}

TEST_F(ZelkExpand, DeepNestingIsAnErrorNotACrash) {
  const int depth = 100000;
  // Code that recursed once per parenthesis would go 100000 calls deep and could exhaust the
  // stack.
  std::string nested = std::string(depth, '(') + "u8" + std::string(depth, ')');
  // Inside a derive's input: the derive reports it.
  std::string file = write("deep.rs", "#[derive(FromRef)]\nstruct S { a: " + nested + " }\n");
  ToolRun r = run("--error-format=short '" + file + "'");
  // Status 1 shows that the lexer accepted the nesting and the derive refused it. Only the line of
  // the error is checked, not its column or wording.
  EXPECT_EQ(r.status, 1) << r.err.substr(0, 200);
  EXPECT_EQ(r.err.rfind(file + ":2:", 0), 0u) << r.err.substr(0, 200);
  // Elsewhere: nothing to expand.
  std::string other = write("deep2.rs", "fn f() { let x = " + nested + "; }\n" +
                                            "#[derive(FromRef)] struct T { b: B }\n");
  ToolRun r2 = run("'" + other + "'");
  EXPECT_EQ(r2.status, 0) << r2.err.substr(0, 200);
  EXPECT_NE(r2.out.find("FromRef<T> for B"), std::string::npos);
  // Deeply nested modules are searched to a bound, without crashing.
  std::string mods;
  // Whether `Deep` is expanded is left unchecked; what counts is that `Top`, which comes after all
  // the modules, still is.
  for (int i = 0; i < 20000; ++i) mods += "mod m {";
  mods += "#[derive(FromRef)] struct Deep { c: C }";
  for (int i = 0; i < 20000; ++i) mods += "}";
  ToolRun r3 =
      run("'" + write("mods.rs", mods + "\n#[derive(FromRef)] struct Top { d: D }\n") + "'");
  EXPECT_EQ(r3.status, 0) << r3.err.substr(0, 200);
  EXPECT_NE(r3.out.find("FromRef<Top> for D"), std::string::npos);
}

// The tool's run grows linearly with its input, up to ten megabytes with a
// derive every thousand functions and a one-megabyte string.
TEST_F(ZelkExpand, TenMegabytesOfInputInLinearTime) {
  // The number of the last struct with a derive is kept so that the check can look for its impl
  // near the end of the output.
  struct Input {
    std::string file;
    int last_derive = 0;
  };
  const auto input = [&](std::size_t bytes) {
    std::string source;
    // Room for the functions plus the string literal, which adds a tenth of `bytes` at the end.
    source.reserve(bytes + bytes / 10);
    int n = 0;
    while (source.size() < bytes) {
      source += "fn f" + std::to_string(n) + "(x: u32) -> u32 { x + " + std::to_string(n) +
                " } // padding padding padding\n";
      if (n % 1000 == 0) {
        source += "#[derive(FromRef)] struct S" + std::to_string(n) + " { a: A, b: &'static B }\n";
      }
      ++n;
    }
    source += "const BIG: &str = \"" + std::string(bytes / 10, 'x') + "\";\n";
    // After the loop `n` is one past the last function, and the division rounds down to the last
    // multiple of 1000: for n = 2500, 2499 / 1000 * 1000 gives 2000. The size in the file name
    // keeps the two inputs from overwriting each other.
    return Input{write("big" + std::to_string(bytes) + ".rs", source), (n - 1) / 1000 * 1000};
  };
  const auto expands = [&](const Input& in) {
    // The returned function refers to `in` instead of copying it, so the Input must outlive it.
    return [&] {
      const ToolRun r = run("'" + in.file + "'");
      EXPECT_EQ(r.status, 0) << r.err.substr(0, 200);
      // Finding the first and the last derive shows that the tool went through the whole input, so
      // a run that stopped early cannot pass as a fast one.
      EXPECT_NE(r.out.find("FromRef<S0> for A"), std::string::npos);
      EXPECT_NE(r.out.find("FromRef<S" + std::to_string(in.last_derive) + "> for &'static B"),
                std::string::npos);
    };
  };
  const Input large = input(10u << 20);
  // The sizes differ by `kGrowth`, the factor shared with the timing helper's header, so change
  // the ratio there and not here.
  const Input small = input((10u << 20) / zelk::testing::kGrowth);
  EXPECT_TRUE(zelk::testing::grows_linearly(expands(small), expands(large)));
}

}  // namespace

// The tool's layout of generated code, on the shapes the derives write.
namespace {

// Every token gets the same span, so the printer cannot take the layout from source positions and
// has to derive it from the tokens.
std::string layout(std::string_view rust) {
  zelk::TokenBuffer b;
  zelk::Status s = zelk::lex(
      rust, [](std::uint32_t, std::uint32_t) { return zelk::Span{0}; }, b);
  EXPECT_TRUE(s.ok()) << rust;
  return zelk::expand_tool::pretty_print(b);
}

TEST(PrettyPrint, ShapesOfGeneratedCode) {
  // The inputs have spaces around nearly every token, so the tight spacing expected comes from the
  // printer. Among the shapes are angle brackets beside a `==`, closure bars, a pattern with a
  // trailing comma that is split over lines, and a `compile_error!` whose braces stay on one line.
  // Empty input must give empty output, without a line break.
  const std::pair<const char*, const char*> cases[] = {
      {"impl < S > :: a :: T < S > for X where S : Send , { type R = < :: p :: P < Self > as "
       ":: t :: T < S >> :: R ; }",
       "impl<S> ::a::T<S> for X where S: Send, {\n"
       "    type R = <::p::P<Self> as ::t::T<S>>::R;\n"
       "}\n"},
      {"fn f ( & self , f : & mut :: std :: fmt :: Formatter < '_ > ) -> R { let Self { a , b , } "
       "= self ; write ! ( f , \"{a}\" , a = g ( & a . to_string ( ) ) ) }",
       "fn f(&self, f: &mut ::std::fmt::Formatter<'_>) -> R {\n"
       "    let Self {\n"
       "        a,\n"
       "        b,\n"
       "    } = self;\n"
       "    write!(f, \"{a}\", a = g(&a.to_string()))\n"
       "}\n"},
      {"fn g ( ) { x . map ( | Json ( v ) | v ) . map_err ( :: e :: f ) ? ; if a == < Self as "
       "T > :: P { Ok ( Self ) } else { Err ( e ) } }",
       "fn g() {\n"
       "    x.map(|Json(v)| v).map_err(::e::f)?;\n"
       "    if a == <Self as T>::P {\n"
       "        Ok(Self)\n"
       "    } else {\n"
       "        Err(e)\n"
       "    }\n"
       "}\n"},
      {":: core :: compile_error ! { \"a\" } # [ allow ( x ) ] struct S ; :: core :: "
       "compile_error ! { \"b\" }",
       "::core::compile_error! { \"a\" }\n"
       "\n"
       "#[allow(x)]\n"
       "struct S;\n"
       "::core::compile_error! { \"b\" }\n"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(layout(input), expected) << input;
}

}  // namespace
