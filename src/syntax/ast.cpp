#include "syntax/ast.hpp"

#include <utility>

#include "errors/error.hpp"
#include "syntax/parse.hpp"
#include "tokens/vec.hpp"

namespace zelk {

// Counted without atomics: a node and its copies live on one thread.
struct TokenRange::Owner {
  TokenBuffer tokens;
  std::uint32_t refs = 1;
};

void TokenRange::retain(Owner* owner) noexcept {
  ++owner->refs;
}

void TokenRange::release(Owner* owner) noexcept {
  if (--owner->refs == 0) delete owner;
}

TokenRange& TokenRange::operator=(const TokenRange& other) noexcept {
  if (other.owner_) retain(other.owner_);
  if (owner_) release(owner_);
  buf = other.buf;
  begin = other.begin;
  end = other.end;
  owner_ = other.owner_;
  return *this;
}

TokenRange TokenRange::owning(TokenBuffer tokens) {
  TokenRange range;
  range.owner_ = new Owner{std::move(tokens)};
  range.buf = &range.owner_->tokens;
  range.end = range.buf->size();
  return range;
}

#define ZELK_DEFAULT_SPECIAL_MEMBERS(T)          \
  T::T(T&& other) noexcept = default;            \
  T& T::operator=(T&& other) noexcept = default; \
  T::~T() = default

ZELK_DEFAULT_SPECIAL_MEMBERS(GenericArgument);
ZELK_DEFAULT_SPECIAL_MEMBERS(PathSegment);
ZELK_DEFAULT_SPECIAL_MEMBERS(Path);
ZELK_DEFAULT_SPECIAL_MEMBERS(Type);
ZELK_DEFAULT_SPECIAL_MEMBERS(Attribute);
ZELK_DEFAULT_SPECIAL_MEMBERS(GenericParam);
ZELK_DEFAULT_SPECIAL_MEMBERS(Generics);
ZELK_DEFAULT_SPECIAL_MEMBERS(Field);
ZELK_DEFAULT_SPECIAL_MEMBERS(Fields);
ZELK_DEFAULT_SPECIAL_MEMBERS(Variant);
ZELK_DEFAULT_SPECIAL_MEMBERS(Item);

#undef ZELK_DEFAULT_SPECIAL_MEMBERS

PathSegments::PathSegments(PathSegments&& other) noexcept {
  *this = std::move(other);
}

PathSegments& PathSegments::operator=(PathSegments&& other) noexcept {
  one_ = std::move(other.one_);
  more_ = std::move(other.more_);
  one_used_ = other.one_used_;
  other.more_.clear();
  other.one_used_ = false;
  return *this;
}

PathSegment& PathSegments::emplace_back() {
  if (more_.empty()) {
    if (!one_used_) {
      one_used_ = true;
      return one_;
    }
    more_.reserve(4);
    more_.push_back(std::move(one_));
  }
  return more_.emplace_back();
}

void OneType::clear() {
  value_ = Type();
  present_ = false;
}

const PathSegment& PathSegments::at(std::size_t i) const {
  if (i >= size()) internal_error("a path segment past the end");
  return (*this)[i];
}

Span TokenRange::first_span(Span fallback) const {
  if (empty() || !buf) return fallback;
  return buf->tokens[begin].span;
}

Span TokenRange::last_span(Span fallback) const {
  if (empty() || !buf) return fallback;
  std::uint32_t i = begin;
  for (;;) {
    std::uint32_t next = buf->tokens[i].end;
    if (next >= end) return buf->tokens[i].span;
    i = next;
  }
}

namespace {

// A walk over a range's tokens that steps through invisible groups and
// counts the visible groups that close before each token.
struct VisibleTokens {
  const TokenBuffer& buf;
  std::uint32_t at;
  std::uint32_t end;
  Vec<std::uint32_t> open;  // ends of the visible groups entered

  // Moves to the next visible token (or the end); returns how many visible
  // groups closed on the way.
  std::size_t settle() {
    std::size_t closed = 0;
    for (;;) {
      while (!open.empty() && open.back() <= at) {
        open.pop_back();
        ++closed;
      }
      if (at >= end) return closed + open.size();
      const Token& t = buf.tokens[at];
      if (t.kind != TokenKind::Group || t.delim != Delimiter::None) return closed;
      ++at;  // into the invisible group
    }
  }
};

}  // namespace

bool same_tokens(const TokenRange& a, const TokenRange& b) {
  if (a.empty() || !a.buf || b.empty() || !b.buf)
    return (a.empty() || !a.buf) && (b.empty() || !b.buf);
  // The common case, no invisible group on either side, is one comparison.
  if (tokens_equal(*a.buf, a.begin, a.end, *b.buf, b.begin, b.end)) return true;
  VisibleTokens x{*a.buf, a.begin, a.end, {}};
  VisibleTokens y{*b.buf, b.begin, b.end, {}};
  for (;;) {
    if (x.settle() != y.settle()) return false;
    const bool x_done = x.at >= x.end;
    if (x_done || y.at >= y.end) return x_done && y.at >= y.end;
    const Token& s = x.buf.tokens[x.at];
    const Token& t = y.buf.tokens[y.at];
    if (s.kind != t.kind || x.buf.text_of(s) != y.buf.text_of(t)) return false;
    if (s.kind == TokenKind::Ident && s.raw != t.raw) return false;
    if (s.kind == TokenKind::Group) {
      if (s.delim != t.delim) return false;
      x.open.push_back(s.end);
      y.open.push_back(t.end);
    }
    ++x.at;
    ++y.at;
  }
}

const Ident* Path::as_ident() const {
  if (leading_colon || segments.size() != 1) return nullptr;
  if (segments[0].args_kind != PathArgsKind::None) return nullptr;
  return &segments[0].ident;
}

const Type& peel_invisible_groups(const Type& ty) {
  const Type* t = &ty;
  while (t->kind == TypeKind::Group && !t->elems.empty()) t = &t->elems.front();
  return *t;
}

const PathSegment* last_segment_named(const Path& path, std::string_view name) {
  if (path.segments.empty()) return nullptr;
  const PathSegment& last = path.segments.back();
  if (last.ident.raw || last.ident.name != name) return nullptr;
  return &last;
}

const PathSegment* generic_last_segment(const Type& ty, std::string_view name) {
  const Type& t = peel_invisible_groups(ty);
  if (t.kind != TypeKind::Path) return nullptr;
  const PathSegment* last = last_segment_named(t.path, name);
  if (!last || last->args_kind != PathArgsKind::AngleBracketed) return nullptr;
  return last;
}

void append_type_tokens(TokenBuffer& out, const Type& ty) {
  const TokenRange& r = ty.range;
  if (!r.buf || r.empty()) return;
  // Only an invisible group can need parentheses: most types have none, and
  // are their tokens as they stand.
  bool invisible = false;
  const Token* const last = r.buf->tokens.data() + (r.end < r.buf->size() ? r.end : r.buf->size());
  for (const Token* t = r.buf->tokens.data() + r.begin; t < last && !invisible; ++t) {
    invisible = t->kind == TokenKind::Group && t->delim == Delimiter::None;
  }
  if (!invisible) {
    out.append_range(*r.buf, r.begin, r.end);
    return;
  }
  // The invisible groups to parenthesise, found by walking the type's tree
  // with a stack of our own (the tree may be thousands of levels deep). Only
  // the innermost group around such a type is marked: one pair of
  // parentheses is enough.
  Vec<std::uint32_t> marked;
  Vec<const Type*> todo{&ty};
  while (!todo.empty()) {
    const Type* t = todo.back();
    todo.pop_back();
    if (t->kind == TypeKind::Group && t->elems.size() == 1) {
      const Type& inner = t->elems.front();
      const bool plus =
          (inner.kind == TypeKind::TraitObject || inner.kind == TypeKind::ImplTrait) && inner.plus;
      const std::uint32_t g = t->range.begin;
      if (plus && t->range.buf == r.buf && g >= r.begin && g < r.end) marked.push_back(g);
    }
    for (const Type& e : t->elems) todo.push_back(&e);
    for (const PathSegment& seg : t->path.segments) {
      for (const GenericArgument& arg : seg.args) {
        for (const Type& a : arg.type) todo.push_back(&a);
      }
    }
  }
  const std::uint32_t base = out.size();
  out.append_range(*r.buf, r.begin, r.end);
  for (const std::uint32_t g : marked) {
    Token& t = out.tokens[base + (g - r.begin)];
    if (t.kind == TokenKind::Group && t.delim == Delimiter::None) t.delim = Delimiter::Parenthesis;
  }
}

bool is_deprecated(const Vec<Attribute>& attrs) {
  for (const Attribute& attr : attrs) {
    const Ident* name = attr.path.as_ident();
    if (attr.style == AttrStyle::Outer && name && !name->raw && name->name == "deprecated") {
      return true;
    }
  }
  return false;
}

namespace {

// `impl Trait`, and with `placeholder` also `_`, anywhere in the type. A scan
// of the tokens: the tree keeps no nodes for the types inside `Fn(...)`
// arguments and bounds. Most tokens fail the length tests.
bool scan_for_impl_trait(const Type& ty, bool placeholder) {
  const TokenRange& r = ty.range;
  if (!r.buf) return false;
  const Token* tokens = r.buf->tokens.data();
  const char* text = r.buf->text.data();
  for (std::uint32_t i = r.begin; i < r.end; ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case TokenKind::Group:
        if (t.delim == Delimiter::Brace) i = t.end - 1;  // a constant's block
        break;
      case TokenKind::Ident:
        if (t.raw) break;
        if (placeholder && t.text_length == 1 && text[t.text_offset] == '_') return true;
        if (t.text_length == 4 && std::string_view(text + t.text_offset, 4) == "impl") return true;
        break;
      case TokenKind::Punct:
        if (t.text_length != 1) break;
        switch (text[t.text_offset]) {
          case '_':
            if (placeholder) return true;
            break;
          case '\'':
            ++i;  // a lifetime's name, `'_` included
            break;
          case '!':
            // A macro's arguments are its own.
            if (i + 1 < r.end && tokens[i + 1].kind == TokenKind::Group) i = tokens[i + 1].end - 1;
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

bool holds_impl_trait(const Type& ty) {
  return scan_for_impl_trait(ty, false);
}

bool holds_impl_trait_or_placeholder(const Type& ty) {
  return scan_for_impl_trait(ty, true);
}

Type type_from_ident(const Ident& ident) {
  TokenBuffer tokens;
  tokens.push_ident(ident.name, ident.raw, ident.span);
  const TokenRange range = TokenRange::owning(std::move(tokens));
  Type ty;
  ty.kind = TypeKind::Path;
  PathSegment seg;
  seg.ident = ident;
  seg.range = range;
  ty.path.segments.push_back(std::move(seg));
  ty.path.range = range;
  ty.range = range;
  return ty;
}

Error error_spanning(const TokenRange& range, Span call_site, std::string message) {
  if (range.empty() || !range.buf) return Error::at(call_site, std::move(message));
  return Error::spanning(range.first_span(call_site), range.last_span(call_site),
                         std::move(message));
}

Error error_spanning(const TokenRange& range, Span call_site, const char* message) {
  return error_spanning(range, call_site, std::string(message));
}

}  // namespace zelk
