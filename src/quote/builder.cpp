/*
 * Appends tokens to one flat buffer, the builder's own or a caller's: template text is replayed
 * through the thread's template store, while names, literals and parsed nodes are pushed directly.
 * Template text and open()/close() share the stack open_, so either may close a group the other
 * opened. finish() checks that this stack is empty before it hands the tokens over; destruction
 * only returns storage to the thread's spares.
 */
#include "quote/builder.hpp"

#include <string>

#include "errors/error.hpp"
#include "quote/template_cache.hpp"
#include "tokens/vec.hpp"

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
// generator makes many short-lived builders for the pieces it splices. Any
// builder takes any spare and gives back what it holds, in whatever order
// builders end; a spare holds capacity, no tokens.
constexpr std::size_t kSpares = 16;
// Larger buffers are freed: a thread keeps little after a huge output.
constexpr std::size_t kSpareMaxTokens = 4096;
constexpr std::size_t kSpareMaxText = 64 * 1024;
struct Spares {
  TokenBuffer buffers[kSpares];
  std::size_t buffer_count = 0;
  Vec<std::uint32_t> stacks[kSpares];
  std::size_t stack_count = 0;

  void take(TokenBuffer& into) {
    if (buffer_count == 0) return;
    TokenBuffer& spare = buffers[--buffer_count];
    into.tokens.swap(spare.tokens);
    into.text.swap(spare.text);
  }
  void take(Vec<std::uint32_t>& into) {
    if (stack_count > 0) into.swap(stacks[--stack_count]);
  }
  void give(TokenBuffer& done) {
    // Zero capacity is refused so that an own_ that never got storage does not use up a slot. The
    // limits are inclusive: capacity for 4096 tokens is kept, for 4097 it goes with the builder.
    const bool keep = buffer_count < kSpares && done.tokens.capacity() != 0 &&
                      done.tokens.capacity() <= kSpareMaxTokens &&
                      done.text.capacity() <= kSpareMaxText;
    done.tokens.clear();
    done.text.clear();
    if (!keep) return;
    TokenBuffer& spare = buffers[buffer_count++];
    done.tokens.swap(spare.tokens);
    done.text.swap(spare.text);
  }
  void give(Vec<std::uint32_t>& done) {
    done.clear();
    if (stack_count < kSpares && done.capacity() != 0) done.swap(stacks[stack_count++]);
  }
};
thread_local Spares spares;

}  // namespace

// Each reaches the thread's spares once: a thread_local costs a call in a
// shared library.
Builder::Builder(Span span) : out_(&own_), span_(span) {
  Spares& s = spares;
  s.take(own_);
  s.take(open_);
}

Builder::Builder(TokenBuffer& into, Span span) : out_(&into), span_(span) {
  // own_ takes no spare, since out_ points elsewhere and nothing is written to it.
  spares.take(open_);
}

Builder::~Builder() {
  Spares& s = spares;
  s.give(own_);
  s.give(open_);
}

Builder& Builder::code(CodeText text) {
  // The pointer is kept for later templates, so a builder must stay on the thread whose store it
  // found.
  if (templates_ == nullptr) templates_ = &quote_detail::this_thread_store();
  // A text may leave groups open for a later call: code("{") pushes an index on open_ and
  // code("}") pops it.
  if (const char* problem =
          quote_detail::append_template(*templates_, text.view(), true, span_, *out_, open_)) {
    internal_error(problem);
  }
  return *this;
}

Builder& Builder::code_text(std::string_view text) {
  if (templates_ == nullptr) templates_ = &quote_detail::this_thread_store();
  if (const char* problem =
          quote_detail::append_template(*templates_, text, false, span_, *out_, open_)) {
    internal_error(problem);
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

Builder& Builder::ident(std::string_view name, Span s) {
  out_->push_ident(name, false, s);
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
  // Not the same as appending t.range: an invisible group around a type with `+` bounds may come
  // out as parentheses.
  append_type_tokens(*out_, t);
  return *this;
}

Builder& Builder::tokens(const TokenBuffer& b) {
  out_->append(b);
  return *this;
}

Builder& Builder::group(Delimiter d, FunctionRef<void(Builder&)> body) {
  open(d);
  // The body must close what it opens, because close() takes whatever group is on top of the
  // stack.
  body(*this);
  return close();
}

Builder& Builder::open(Delimiter d) {
  // An index, not a pointer, stays good when the token storage grows.
  open_.push_back(out_->open_group(d, span_));
  return *this;
}

Builder& Builder::close() {
  // The stack holds this builder's groups alone, so a group the caller opened in a shared buffer
  // cannot be closed here.
  if (open_.empty()) internal_error("a code template closes a group it did not open");
  const std::uint32_t g = open_.back();
  open_.pop_back();
  // The closer takes the opener's span, even if span() has changed the current one since.
  out_->close_group(g, out_->tokens[g].span);
  return *this;
}

TokenBuffer Builder::finish() && {
  if (!open_.empty()) internal_error("a code template leaves a group open");
  return std::move(*out_);
}

}  // namespace zelk
