// A Rust file through zelk-expand's library: the derives it finds, their
// diagnostics in every format, and the laid-out code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checks.hpp"
#include "zelk-expand/diagnostics.hpp"
#include "zelk-expand/expand_file.hpp"
#include "zelk-expand/pretty.hpp"
#include "zelk-expand/source_file.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk::fuzz {
namespace {

using namespace zelk::expand_tool;

// Keeps one input's work bounded; the derives of a file are independent.
constexpr std::size_t kMaxDerives = 16;

void check_diagnostics(const std::vector<Diagnostic>& diagnostics, const SourceFile& file) {
  // The fuzzer's bytes may not be valid UTF-8, and character boundaries mean something only when
  // they are.
  const bool utf8 = is_utf8(file.text());
  for (const Diagnostic& d : diagnostics) {
    if (d.message.empty()) fail("a diagnostic without a message");
    // Together the two tests bound the start as well; an empty range, even at the end of the file,
    // passes.
    if (d.byte_start > d.byte_end || d.byte_end > file.text().size()) {
      fail("a diagnostic outside the file", d.message);
    }
    // Columns count characters: a range must not start or end inside one.
    if (utf8 && (!on_char_boundary(file.text(), d.byte_start) ||
                 !on_char_boundary(file.text(), d.byte_end))) {
      fail("a diagnostic that starts or ends inside a character", d.message);
    }
    for (ErrorFormat format : {ErrorFormat::Human, ErrorFormat::Short}) {
      if (render(d, file, format).empty()) fail("an empty rendered diagnostic", d.message);
    }
    const std::string json = render_json(d, file);
    // The empty test must come first, because front and back are undefined on an empty string. A
    // line break in a message has to come out escaped.
    if (json.empty() || json.front() != '{' || json.back() != '}' ||
        json.find('\n') != std::string::npos) {
      fail("a JSON diagnostic that is not one object on one line", json);
    }
    // The result is dropped: the call is made so that a crash or a failed assertion inside it ends
    // the run.
    line_col_range(d, file);
  }
}

}  // namespace
}  // namespace zelk::fuzz

// Takes the input as the file's whole text, with no header. If expansion of the file fails, its
// diagnostics are checked and the run ends; otherwise each derive's output is checked in turn.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelk;
  using namespace zelk::fuzz;
  // The explicit size keeps zero bytes inside the source.
  SourceFile file("fuzz.rs", std::string(reinterpret_cast<const char*>(data), size));
  auto derives = expand_file(file, kMaxDerives);
  if (!derives) {
    const std::vector<Diagnostic> diagnostics = diagnostics_of(derives.error(), file);
    if (diagnostics.empty()) fail("a file that does not lex, without a diagnostic");
    check_diagnostics(diagnostics, file);
    return 0;
  }
  if (derives->size() > kMaxDerives) fail("more derives than asked for");
  // A handle is valid when it is below the number of ranges: with 5 ranges, 4 passes and 5 fails.
  // The count is read after expansion, so it includes handles made during it.
  const std::size_t handles = file.span_ranges().size();
  for (const DeriveOutput& out : *derives) {
    const TokenBuffer& tokens = out.expansion.tokens;
    const std::string name = kMacros[static_cast<std::size_t>(out.macro)].name.data();
    // Comes before the other checks on this output, which rely on its group ends and text ranges.
    if (std::string bad = malformation(tokens, true); !bad.empty()) {
      fail(name + " output is malformed: " + bad, to_string(tokens));
    }
    for (const Token& t : tokens.tokens) {
      // A leaf's close_span is no span (a template's leaf keeps its name's number there).
      if (t.span >= handles || (t.kind == TokenKind::Group && t.close_span >= handles)) {
        fail(name + " output carries a span handle the file never made", to_string(tokens));
      }
    }
    // Searched in successful outputs too, so diagnostics found there meet the same rules.
    const std::vector<Diagnostic> diagnostics = find_compile_errors(tokens, file);
    check_diagnostics(diagnostics, file);
    const std::string pretty = pretty_print(tokens);
    if (!out.expansion.ok) {
      if (!only_compile_errors(tokens)) {
        fail(name + " failed with more than compile errors", pretty);
      }
      // The check above has shown the output to be whole invocations of nine records, so 18 tokens
      // must give 2 diagnostics.
      if (diagnostics.size() != tokens.size() / 9) {
        fail(name + ": not one diagnostic per compile error", pretty);
      }
      continue;
    }
    // Layout may add space, but it must neither split a joint operator nor glue punctuation that
    // stood alone, apart from the exceptions the comparison allows.
    if (std::string diff = round_trip_difference(tokens, pretty); !diff.empty()) {
      fail(name + " output, laid out, lexes differently: " + diff, pretty);
    }
  }
  return 0;
}
