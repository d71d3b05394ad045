/*
 * Expands Rust source text through the zelk-expand tool's own functions and reshapes the outcome
 * for assertions. Both public expanders go through `expand_first` and differ in one flag, the
 * request for handler checks. The result keeps the source, the output tokens and the span table
 * together, so `source_of` and `token_spans` can later turn span handles back into text. A failed
 * expansion comes back as diagnostics in the result, with `ok` left false.
 */
#include "harness.hpp"

#include <gtest/gtest.h>

#include "lexer/lexer.hpp"

#include "zelk-expand/diagnostics.hpp"
#include "zelk-expand/expand_file.hpp"
#include "zelk-expand/source_file.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk::testing {

using expand_tool::SourceFile;

namespace {

std::vector<Diagnostic> to_test_diagnostics(const std::vector<expand_tool::Diagnostic>& ds,
                                            const SourceFile& file) {
  std::vector<Diagnostic> out;
  for (const auto& d : ds) out.push_back({d.message, expand_tool::line_col_range(d, file)});
  return out;
}

}  // namespace

std::string canon(std::string_view rust) {
  TokenBuffer b;
  // Every token gets the same handle, since no table of ranges is kept here to look one up in.
  Status s = lex(
      rust, [](std::uint32_t, std::uint32_t) { return Span{0}; }, b);
  EXPECT_TRUE(s.ok()) << rust;
  return to_string(b);
}

std::string Expanded::source_of(Span span) const {
  if (span >= span_ranges.size()) return "<unknown span " + std::to_string(span) + ">";
  auto [begin, end] = span_ranges[span];
  // `substr` throws when it starts past the end, and `end - begin` would wrap around for a
  // reversed range.
  if (begin > source.size() || end < begin) return {};
  return source.substr(begin, end - begin);
}

std::vector<std::string> Expanded::token_spans() const {
  std::vector<std::string> out;
  for (const Token& t : tokens.tokens) {
    std::string text;
    switch (t.kind) {
      case TokenKind::Group:
        text = t.delim == Delimiter::Parenthesis ? "("
               : t.delim == Delimiter::Bracket   ? "["
               : t.delim == Delimiter::Brace     ? "{"
                                                 : "";
        break;
      case TokenKind::Ident:
        text = (t.raw ? "r#" : "") + std::string(tokens.text_of(t));
        break;
      default:
        text = std::string(tokens.text_of(t));
    }
    out.push_back(text + "@" + source_of(t.span));
  }
  return out;
}

namespace {

Expanded expand_first(std::string_view source, bool handler_checks) {
  Expanded e;
  e.source = std::string(source);
  SourceFile file("test.rs", e.source);
  auto expansion = expand_tool::expand_source(file, 1, Edition::Rust2021, handler_checks);
  auto derives = expansion
                     ? Result<std::vector<expand_tool::DeriveOutput>>(std::move(expansion->derives))
                     : Result<std::vector<expand_tool::DeriveOutput>>(std::move(expansion).error());
  // Filled before the early returns, so span handles resolve in failed results too.
  e.span_ranges = file.span_ranges();
  if (!derives) {
    e.errors = to_test_diagnostics(expand_tool::diagnostics_of(derives.error(), file), file);
    return e;
  }
  if (derives->empty()) {
    e.errors.push_back({"no FromRequest, FromRequestParts, TypedPath or FromRef derive found", ""});
    return e;
  }
  expand_tool::DeriveOutput& out = derives->front();
  // A false `ok` does not return early: the tokens are still kept and searched for the compile
  // errors they carry.
  e.ok = out.expansion.ok;
  e.tokens = std::move(out.expansion.tokens);
  e.code = to_string(e.tokens);
  e.errors = to_test_diagnostics(expand_tool::find_compile_errors(e.tokens, file), file);
  return e;
}

}  // namespace

Expanded expand_derive(std::string_view source) {
  return expand_first(source, false);
}

Expanded expand_handler_checks(std::string_view source) {
  return expand_first(source, true);
}

}  // namespace zelk::testing
