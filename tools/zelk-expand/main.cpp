// zelk-expand [--error-format=human|short|json] FILE
//
// Expands the zelk derives of a Rust file: the generated code on standard
// output, one diagnostic per compile error on standard error. Exit status 0
// without errors, 1 when a derive reported one, 2 for usage, file or lexing
// errors.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include "zelk-expand/diagnostics.hpp"
#include "zelk-expand/expand_file.hpp"
#include "zelk-expand/pretty.hpp"
#include "zelk-expand/source_file.hpp"

namespace {

using namespace zelk::expand_tool;

constexpr std::string_view kUsage =
    "usage: zelk-expand [--error-format=human|short|json] FILE   (FILE may be - for standard "
    "input)\n";

int usage_error(std::string_view message) {
  std::cerr << "error: " << message << "\n" << kUsage;
  return 2;
}

bool read_all(std::istream& in, std::string& out) {
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int run(int argc, char** argv) {
  ErrorFormat format = ErrorFormat::Human;
  std::string path;
  bool have_path = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg.substr(0, 15) == "--error-format=") {
      std::string_view v = arg.substr(15);
      if (v == "human") {
        format = ErrorFormat::Human;
      } else if (v == "short") {
        format = ErrorFormat::Short;
      } else if (v == "json") {
        format = ErrorFormat::Json;
      } else {
        return usage_error("unknown error format `" + std::string(v) + "`");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option `" + std::string(arg) + "`");
    } else if (have_path) {
      return usage_error("more than one input file");
    } else {
      path = arg;
      have_path = true;
    }
  }
  if (!have_path) return usage_error("no input file");

  std::string text;
  std::string name = path == "-" ? "<stdin>" : path;
  if (path == "-") {
    if (!read_all(std::cin, text)) return usage_error("cannot read standard input");
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file) return usage_error("cannot open `" + path + "`");
    if (!read_all(file, text)) return usage_error("cannot read `" + path + "`");
  }
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return usage_error("`" + name + "` is too large");
  }

  SourceFile source(name, std::move(text));
  auto derives = expand_file(source);
  if (!derives) {
    for (const Diagnostic& d : diagnostics_of(derives.error(), source)) {
      std::cerr << render(d, source, format);
    }
    return 2;
  }

  bool failed = false;
  std::string code;
  std::string diagnostics;
  for (const DeriveOutput& out : *derives) {
    if (!code.empty()) code += '\n';
    code += pretty_print(out.expansion.tokens);
    for (const Diagnostic& d : find_compile_errors(out.expansion.tokens, source)) {
      diagnostics += render(d, source, format);
      failed = true;
    }
  }
  std::cout << code;
  std::cout.flush();
  std::cerr << diagnostics;
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: internal error in zelk-expand: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "error: internal error in zelk-expand\n");
  }
  return 2;
}
