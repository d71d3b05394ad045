#include "quote/builder.hpp"

#include <string>

#include "errors/error.hpp"
#include "quote/template_cache.hpp"

namespace zelk {

namespace {

// A string literal whose value is `value`.
std::string escape_string_literal(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          static const char* kHex = "0123456789abcdef";
          out += "\\u{";
          out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
          out += kHex[static_cast<unsigned char>(c) & 0xF];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// The storage of builders gone, for the next ones of this thread: a
// generator makes many short-lived builders for the pieces it splices, and
// their allocations were a good part of its cost. Only the capacity is
// kept; a spare holds no tokens.
struct Spare {
  TokenBuffer buffer;
  std::vector<std::uint32_t> open;
};
constexpr std::size_t kSpares = 16;
// Larger buffers are freed: a thread keeps little after a huge output.
constexpr std::size_t kSpareMaxTokens = 4096;
constexpr std::size_t kSpareMaxText = 64 * 1024;
struct Spares {
  Spare spares[kSpares];
  std::size_t count = 0;
};
thread_local Spares spares;

}  // namespace

Builder::Builder(Span span) : out_(&own_), span_(span) {
  Spares& s = spares;
  if (s.count == 0) return;
  Spare& spare = s.spares[--s.count];
  own_.tokens.swap(spare.buffer.tokens);
  own_.text.swap(spare.buffer.text);
  open_.swap(spare.open);
}

Builder::Builder(TokenBuffer& into, Span span) : out_(&into), span_(span) {
  Spares& s = spares;
  if (s.count == 0) return;
  // Only the group stack; the buffer stays in the slot, which the builder
  // gives back when it ends.
  open_.swap(s.spares[--s.count].open);
}

// Builders end in the reverse order of their start, so the slot given back
// is the one taken: every builder gives one back, so that the slots keep
// their storage from derive to derive.
Builder::~Builder() {
  Spares& s = spares;
  if (s.count == kSpares) return;
  const bool keep_buffer = own_.tokens.capacity() != 0 &&
                           own_.tokens.capacity() <= kSpareMaxTokens &&
                           own_.text.capacity() <= kSpareMaxText;
  Spare& spare = s.spares[s.count++];
  if (keep_buffer) {
    own_.tokens.clear();
    own_.text.clear();
    own_.tokens.swap(spare.buffer.tokens);
    own_.text.swap(spare.buffer.text);
  }
  open_.clear();
  open_.swap(spare.open);
}

void Builder::recycle(TokenBuffer& done) {
  // A builder takes the top slot, the one the output's builder gave back
  // without a buffer (the next derive's first builder takes it), and gives
  // it back with this storage, cleared, if it held none.
  Builder slot(0);
  if (slot.own_.tokens.capacity() == 0) {
    slot.own_.tokens.swap(done.tokens);
    slot.own_.text.swap(done.text);
  }
  done.tokens.clear();
  done.text.clear();
}

Builder& Builder::code(std::string_view text) {
  if (!quote_detail::append_template(text, span_, *out_, open_)) {
    internal_error("a code template does not lex");
  }
  return *this;
}

Builder& Builder::ident(const Ident& id) {
  out_->push_ident(id.name, id.raw, id.span);
  return *this;
}

Builder& Builder::ident(std::string_view name) {
  out_->push_ident(name, false, span_);
  return *this;
}

Builder& Builder::punct(char ch, Spacing spacing) {
  out_->push_punct(ch, spacing, span_);
  return *this;
}

Builder& Builder::lit_str(std::string_view value) {
  out_->push_literal(escape_string_literal(value), span_);
  return *this;
}

Builder& Builder::lit_unsuffixed(std::uint64_t n, Span s) {
  out_->push_literal(std::to_string(n), s);
  return *this;
}

Builder& Builder::literal_token(std::string_view source_text, Span s) {
  out_->push_literal(source_text, s);
  return *this;
}

Builder& Builder::tokens(const TokenRange& r) {
  if (r.buf) out_->append_range(*r.buf, r.begin, r.end);
  return *this;
}

Builder& Builder::tokens(const Type& t) {
  append_type_tokens(*out_, t);
  return *this;
}

Builder& Builder::tokens(const TokenBuffer& b) {
  out_->append(b);
  return *this;
}

Builder& Builder::group(Delimiter d, FunctionRef<void(Builder&)> body) {
  open(d);
  body(*this);
  return close();
}

Builder& Builder::open(Delimiter d) {
  open_.push_back(out_->open_group(d, span_));
  return *this;
}

Builder& Builder::close() {
  if (open_.empty()) internal_error("a code template closes a group it did not open");
  const std::uint32_t g = open_.back();
  open_.pop_back();
  out_->close_group(g, out_->tokens[g].span);
  return *this;
}

Builder& Builder::close_all() {
  while (!open_.empty()) close();
  return *this;
}

TokenBuffer Builder::finish() && {
  close_all();
  return std::move(*out_);
}

}  // namespace zelk
