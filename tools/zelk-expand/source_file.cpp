/*
 * Holds a source text and answers questions about places in it. The constructor scans the text
 * once for line starts, and the line and column lookups all rest on that table. Span handles are
 * indexes into a separate list that only grows, so a handle keeps its meaning for the life of the
 * object.
 */
#include "zelk-expand/source_file.hpp"

#include <algorithm>

namespace zelk::expand_tool {

SourceFile::SourceFile(std::string name, std::string text)
    : name_(std::move(name)), text_(std::move(text)) {
  line_starts_.push_back(0);
  for (std::uint32_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == '\n') line_starts_.push_back(i + 1);
  }
}

Span SourceFile::make_span(std::uint32_t begin, std::uint32_t end) {
  spans_.emplace_back(begin, end);
  return static_cast<Span>(spans_.size() - 1);
}

std::pair<std::uint32_t, std::uint32_t> SourceFile::range(Span span) const {
  if (span >= spans_.size()) return {0, 0};
  return spans_[span];
}

static bool is_continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

Position SourceFile::position(std::uint32_t byte) const {
  byte = std::min<std::uint32_t>(byte, static_cast<std::uint32_t>(text_.size()));
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), byte);
  std::uint32_t line = static_cast<std::uint32_t>(it - line_starts_.begin());
  std::uint32_t column = 1;
  for (std::uint32_t i = line_starts_[line - 1]; i < byte; ++i) {
    if (!is_continuation(static_cast<unsigned char>(text_[i]))) ++column;
  }
  return {line, column};
}

std::uint32_t SourceFile::line_begin(std::uint32_t line) const {
  if (line == 0 || line > line_starts_.size()) return static_cast<std::uint32_t>(text_.size());
  return line_starts_[line - 1];
}

std::string_view SourceFile::line_text(std::uint32_t line) const {
  if (line == 0 || line > line_starts_.size()) return {};
  std::uint32_t begin = line_starts_[line - 1];
  std::uint32_t end = line < line_starts_.size() ? line_starts_[line] - 1
                                                 : static_cast<std::uint32_t>(text_.size());
  std::string_view s = std::string_view(text_).substr(begin, end - begin);
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

std::optional<std::uint32_t> SourceFile::first_invalid_utf8() const {
  const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
  std::size_t n = text_.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    std::uint32_t min;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, min = 0x10000, cp = c & 0x07;
    } else {
      return static_cast<std::uint32_t>(i);
    }
    if (i + len > n) return static_cast<std::uint32_t>(i);
    for (std::size_t k = 1; k < len; ++k) {
      if (!is_continuation(s[i + k])) return static_cast<std::uint32_t>(i);
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // `min` rejects overlong forms: C0 80 decodes to 0, below 0x80. Surrogates and values above
    // 0x10FFFF are refused too, and the offset reported is that of the sequence's first byte.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return static_cast<std::uint32_t>(i);
    }
    i += len;
  }
  return std::nullopt;
}

}  // namespace zelk::expand_tool
