// The flat token layout shared by the C ABI, the parser and the builder.
//
// A token stream is one vector of records. A group record is followed by the
// records of its contents; its `end` is the index just past its last content
// record, so skipping a group is one jump and a cursor is a plain index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "lib/compiler.hpp"
#include "tokens/token_text.hpp"
#include "tokens/vec.hpp"

namespace zelk {

// Opaque handle understood by the caller: the bridge maps it to rustc's span
// table, the tool to a byte range of the file. The core only copies spans.
using Span = std::uint32_t;

enum class TokenKind : std::uint8_t { Ident = 0, Punct = 1, Literal = 2, Group = 3 };
enum class Delimiter : std::uint8_t { Parenthesis = 0, Brace = 1, Bracket = 2, None = 3 };
enum class Spacing : std::uint8_t { Alone = 0, Joint = 1 };

// One record of a stream. The C ABI (lib/c_abi.h) has its own record type of
// the same layout, and lib/c_abi.cpp copies records across whole (its
// static_asserts check the layouts agree).
struct Token {
  TokenKind kind;
  Delimiter delim;            // groups only
  Spacing spacing;            // puncts only
  std::uint8_t raw;           // idents only: 1 for `r#name` (text holds `name`)
  Span span;                  // the token; for a group the whole group
  Span close_span;            // groups: the closing delimiter; leaves: see kTemplateName
  std::uint32_t text_offset;  // into TokenBuffer::text: ident name, punct char, literal source text
  std::uint32_t text_length;
  std::uint32_t end;  // groups only: index past the last content record; otherwise index + 1
};

// A leaf's `delim` when the leaf was replayed from a code template, whose
// close_span then holds the number of its name among the names of this
// thread's templates (quote/template_cache.hpp), for the host hints. Other
// leaves hold a delimiter there, unread, and their span in close_span.
inline constexpr Delimiter kTemplateName = static_cast<Delimiter>(4);

// The records of a stream. Records are trivially copyable, so a run of them
// is appended with one capacity check and one copy, and the array grows in
// place.
using TokenArray = Vec<Token>;

struct TokenBuffer {
  TokenArray tokens;
  TokenText text;

  // Every record's text lies within `text` (the appenders write it so, and
  // the C ABI checks records it takes in), so no bounds check is compiled.
  std::string_view text_of(const Token& t) const {
    return std::string_view(text.data() + t.text_offset, t.text_length);
  }
  std::string_view text_of(std::uint32_t index) const { return text_of(tokens[index]); }
  std::uint32_t size() const { return static_cast<std::uint32_t>(tokens.size()); }

  // Appenders used by the lexer, the builder and the ABI decoder.
  std::uint32_t push_ident(std::string_view name, bool raw, Span span);
  std::uint32_t push_punct(char ch, Spacing spacing, Span span);
  std::uint32_t push_literal(std::string_view source_text, Span span);
  // Opens a group; contents follow; close_group fixes `end` and the close span.
  std::uint32_t open_group(Delimiter delim, Span span);
  void close_group(std::uint32_t group_index, Span close_span);
  // Gives the identifier at `index` another name (appended to the text).
  void rename_ident(std::uint32_t index, std::string_view name, bool raw);
  // Copies records [begin, end) of `from` (a whole number of trees) to the
  // back, their text with them and their group ends rebased; the second
  // form gives every copied record (a group's both spans) the span `at`.
  // The one way records move between buffers.
  void append_range(const TokenBuffer& from, std::uint32_t begin, std::uint32_t end);
  void append_range(const TokenBuffer& from, std::uint32_t begin, std::uint32_t end, Span at);
  void append(const TokenBuffer& from) { append_range(from, 0, from.size()); }
};

// The delimiter characters of a group; 0 for invisible groups.
char open_char(Delimiter d);
char close_char(Delimiter d);

// Structural equality of two ranges: kinds, texts, raw flags and delimiters;
// spans and spacing are ignored.
bool tokens_equal(const TokenBuffer& a, std::uint32_t a_begin, std::uint32_t a_end,
                  const TokenBuffer& b, std::uint32_t b_begin, std::uint32_t b_end);

}  // namespace zelk
