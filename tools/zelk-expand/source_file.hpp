// A Rust source file as the tool sees it: its text, the table that maps span
// handles to byte ranges of it, and line/column lookup for diagnostics.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tokens/token.hpp"

namespace zelk::expand_tool {

struct Position {
  std::uint32_t line = 1;    // 1-based
  std::uint32_t column = 1;  // 1-based, in characters
};

class SourceFile {
 public:
  SourceFile(std::string name, std::string text);

  const std::string& name() const { return name_; }
  const std::string& text() const { return text_; }

  // A new span handle for the byte range [begin, end).
  Span make_span(std::uint32_t begin, std::uint32_t end);
  // The byte range under a handle; an unknown handle gives the empty range at 0.
  std::pair<std::uint32_t, std::uint32_t> range(Span span) const;
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& span_ranges() const { return spans_; }

  Position position(std::uint32_t byte) const;
  // The text of 1-based line `line`, without its line break.
  std::string_view line_text(std::uint32_t line) const;
  // Byte offset where 1-based line `line` starts.
  std::uint32_t line_begin(std::uint32_t line) const;
  std::uint32_t line_count() const { return static_cast<std::uint32_t>(line_starts_.size()); }

  // Byte offset of the first byte that is not valid UTF-8, if any.
  std::optional<std::uint32_t> first_invalid_utf8() const;

 private:
  std::string name_;
  std::string text_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans_;
  std::vector<std::uint32_t> line_starts_;
};

}  // namespace zelk::expand_tool
