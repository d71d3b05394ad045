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
  Span close_span;            // groups only: the closing delimiter (equals span otherwise)
  std::uint32_t text_offset;  // into TokenBuffer::text: ident name, punct char, literal source text
  std::uint32_t text_length;
  std::uint32_t end;  // groups only: index past the last content record; otherwise index + 1
};

// The records of a stream: a growable array with the vector operations the
// core uses. Records are trivially copyable, so a run of them is appended
// with one capacity check and one copy; the standard vector's range insert
// is a chain of calls in the build the crate makes (-Og), paid for every
// template a derive writes.
class TokenArray {
 public:
  TokenArray() = default;
  TokenArray(const TokenArray& other) { assign(other.begin(), other.end()); }
  TokenArray(TokenArray&& other) noexcept { swap(other); }
  TokenArray& operator=(const TokenArray& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  TokenArray& operator=(TokenArray&& other) noexcept {
    TokenArray(std::move(other)).swap(*this);
    return *this;
  }
  ~TokenArray();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }
  Token* data() { return data_; }
  const Token* data() const { return data_; }
  Token& operator[](std::size_t i) { return data_[i]; }
  const Token& operator[](std::size_t i) const { return data_[i]; }
  Token* begin() { return data_; }
  Token* end() { return data_ + size_; }
  const Token* begin() const { return data_; }
  const Token* end() const { return data_ + size_; }
  Token& back() { return data_[size_ - 1]; }
  const Token& back() const { return data_[size_ - 1]; }

  void push_back(const Token& t) {
    if (size_ == capacity_) grow(1);
    data_[size_++] = t;
  }
  // Appends `n` records for the caller to write; returns the first. Inlined
  // into every appender, where it is a compare and an add.
  ZELK_ALWAYS_INLINE Token* extend(std::size_t n) {
    if (capacity_ - size_ < n) grow(n);
    Token* const first = data_ + size_;
    size_ += n;
    return first;
  }
  // Appends [first, last), which must not lie in this array.
  void append(const Token* first, const Token* last);
  void assign(const Token* first, const Token* last) {
    size_ = 0;
    append(first, last);
  }
  void reserve(std::size_t n);
  void resize(std::size_t n);  // new records are zeroed
  void clear() { size_ = 0; }
  void swap(TokenArray& other) noexcept;
  // Hands the storage over (nullptr when there is none), to be released
  // with std::free; the array is left empty.
  Token* release() {
    Token* const storage = data_;
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    return storage;
  }

 private:
  // Room for `more` records past the size, growing geometrically.
  void grow(std::size_t more);

  Token* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct TokenBuffer {
  TokenArray tokens;
  std::string text;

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
