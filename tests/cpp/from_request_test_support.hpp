// Shared helpers of the extractor-derive tests: compare whole outputs with
// expected Rust text, and name error positions by the source text they cover.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"
#include "lexer/lexer.hpp"
#include "tokens/token.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk::from_request_test {

using zelk::testing::expand_derive;
using zelk::testing::Expanded;

inline TokenBuffer lex_text(std::string_view text) {
  TokenBuffer out;
  const Status st = lex(
      text, [](std::uint32_t, std::uint32_t) { return Span(0); }, out);
  EXPECT_TRUE(st.ok()) << "expected text does not lex: " << text;
  return out;
}

// The whole output equals `expected`, token for token (spacing carries no
// meaning in the generated code).
inline ::testing::AssertionResult output_is(const Expanded& e, std::string_view expected) {
  const TokenBuffer want = lex_text(expected);
  if (tokens_equal(e.tokens, 0, e.tokens.size(), want, 0, want.size())) {
    return ::testing::AssertionSuccess();
  }
  auto out = ::testing::AssertionFailure();
  out << "\n  actual: " << e.code << "\nexpected: " << to_string(want);
  for (const auto& d : e.errors) out << "\n   error: " << d.message << " @ " << d.at;
  return out;
}

// The output up to the body of its first implementation equals `expected`.
inline ::testing::AssertionResult header_is(const Expanded& e, std::string_view expected) {
  std::uint32_t end = 0;
  while (end < e.tokens.size() && !(e.tokens.tokens[end].kind == TokenKind::Group &&
                                    e.tokens.tokens[end].delim == Delimiter::Brace)) {
    end = e.tokens.tokens[end].end;
  }
  const TokenBuffer want = lex_text(expected);
  if (e.ok && tokens_equal(e.tokens, 0, end, want, 0, want.size())) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "\n  actual: " << to_string(e.tokens, 0, end) << "\nexpected: " << to_string(want)
         << "\n    (ok " << e.ok << ") " << e.code;
}

// "line:col-line:col" of the `nth` occurrence of `needle` in `source`.
inline std::string at(std::string_view source, std::string_view needle, int nth = 0) {
  std::size_t pos = source.find(needle);
  for (int i = 0; i < nth && pos != std::string_view::npos; ++i) {
    pos = source.find(needle, pos + 1);
  }
  if (pos == std::string_view::npos) return "<" + std::string(needle) + " not in source>";
  auto line_col = [&](std::size_t offset) {
    int line = 1;
    int col = 1;
    for (std::size_t i = 0; i < offset; ++i) {
      if (source[i] == '\n') {
        ++line;
        col = 1;
      } else if ((static_cast<unsigned char>(source[i]) & 0xC0) != 0x80) {
        ++col;
      }
    }
    return std::to_string(line) + ":" + std::to_string(col);
  };
  return line_col(pos) + "-" + line_col(pos + needle.size());
}

// The derive failed with exactly this one message at this position.
inline ::testing::AssertionResult fails_with(const Expanded& e, std::string_view message,
                                             std::string_view position) {
  auto out = ::testing::AssertionFailure();
  if (e.ok) return out << "the derive succeeded: " << e.code;
  if (e.errors.size() != 1) {
    out << e.errors.size() << " errors:";
    for (const auto& d : e.errors) out << "\n  " << d.message << " @ " << d.at;
    return out;
  }
  if (e.errors[0].message != message || e.errors[0].at != position) {
    return out << "\n  actual: " << e.errors[0].message << " @ " << e.errors[0].at
               << "\nexpected: " << message << " @ " << position;
  }
  return ::testing::AssertionSuccess();
}

// Source texts of the spans of every output token written as `text`, in order.
inline std::vector<std::string> spans_of(const Expanded& e, std::string_view text) {
  std::vector<std::string> out;
  const std::string prefix = std::string(text) + "@";
  for (const std::string& s : e.token_spans()) {
    if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s.substr(prefix.size()));
  }
  return out;
}

}  // namespace zelk::from_request_test
