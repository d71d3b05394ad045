#include "from_ref/from_ref.hpp"

#include "attr_parsing/attr_parsing.hpp"
#include "quote/builder.hpp"
#include "quote/compile_error.hpp"
#include "syntax/parse.hpp"

namespace zelk::from_ref {

using attr_parsing::combine_unary_attribute;
using attr_parsing::parse_argument_list;
using attr_parsing::parse_keyword;

Status FieldAttrs::parse(ParseStream& args) {
  return parse_argument_list(args, [&](Lookahead& la) -> Status {
    if (!la.peek<kw::skip>()) return la.error();
    // A repeated `skip` in one attribute just replaces the first.
    ZELK_TRY_ASSIGN(skip, parse_keyword<kw::skip>(args));
    return {};
  });
}

Status FieldAttrs::combine(FieldAttrs&& later) {
  return combine_unary_attribute(skip, later.skip);
}

namespace {

// The field's type as the implementation's self type. There `Self` would
// name the field's type itself, so each `Self` is written as the struct's
// name, at the span of the `Self` it replaces.
void append_self_type(TokenBuffer& out, const Type& ty, const Ident& state_struct) {
  const std::uint32_t first = out.size();
  // Only invisible groups can need the rewriting append_type_tokens does;
  // a type without any is its tokens as they stand.
  bool invisible = false;
  if (ty.range.buf) {
    for (std::uint32_t i = ty.range.begin; i < ty.range.end && !invisible; ++i) {
      const Token& t = ty.range.buf->tokens[i];
      invisible = t.kind == TokenKind::Group && t.delim == Delimiter::None;
    }
  }
  if (invisible) {
    append_type_tokens(out, ty);
  } else if (ty.range.buf) {
    out.append_range(*ty.range.buf, ty.range.begin, ty.range.end);
  }
  for (std::uint32_t i = first; i < out.size(); ++i) {
    Token& t = out.tokens[i];
    if (t.kind != TokenKind::Ident || t.raw != 0 || out.text_of(t) != "Self") continue;
    t.text_offset = static_cast<std::uint32_t>(out.text.size());
    t.text_length = static_cast<std::uint32_t>(state_struct.name.size());
    t.raw = state_struct.raw ? 1 : 0;
    out.text.append(state_struct.name);
  }
}

// What every field's implementation shares, written once per derive: the
// template text as the builder lexes it, with the struct's name in place.
// Each field then takes copies of these records at its own span; only its
// type and its member are written afresh. The five texts and two names
// were most of a field's cost when written through the builder each time.
class SharedTokens {
 public:
  explicit SharedTokens(const Ident& state_struct) : name_span_(state_struct.span) {
    // 50 records and about 150 bytes of text, and a long name.
    buf_.tokens.reserve(64);
    buf_.text.reserve(192 + 2 * state_struct.name.size());
    Builder b(buf_, 0);
    b.code("impl ::zelk::extract::FromRef<").ident(state_struct);
    head_name_ = buf_.size() - 1;
    b.code("> for ");
    mark(head_);
    // Two braces are left open here, closed after the member.
    b.code("{ fn from_ref(state: &");
    outer_brace_ = head_.records;
    b.ident(state_struct);
    body_name_ = buf_.size() - 1;
    b.code(") -> Self {");
    mark(body_);
    inner_brace_ = body_.records - 1;
    b.code("state.");
    mark(borrow_);
    // The call's parenthesis is left open too. Called as a function, the
    // clone needs no `Clone` in scope, and gives the field's own type also
    // for a reference not written as one (behind an alias), where a method
    // call would clone the referent.
    b.code("::std::clone::Clone::clone(&state.");
    mark(clone_);
    paren_ = clone_.records;
    while (buf_.tokens[paren_ - 1].kind != TokenKind::Group) --paren_;
    --paren_;
    b.code(") } }");
  }

  // `impl ::zelk::extract::FromRef<S> for `
  void head(TokenBuffer& out, Span s) const { copy(out, Piece{0, 0}, head_, s, head_name_); }
  // `{ fn from_ref(state: &S) -> Self {`; the two braces stay open.
  // Returns the index of the first record written.
  std::uint32_t body(TokenBuffer& out, Span s) const {
    const std::uint32_t base = out.size();
    copy(out, head_, body_, s, body_name_);
    return base;
  }
  // `state.`, for the member to follow.
  void borrow(TokenBuffer& out, Span s) const { copy(out, body_, borrow_, s, kNone); }
  // `::std::clone::Clone::clone(&state.`, for the member to follow; the
  // parenthesis stays open. Returns the index of its record.
  std::uint32_t clone(TokenBuffer& out, Span s) const {
    const std::uint32_t base = out.size();
    copy(out, borrow_, clone_, s, kNone);
    return base + (paren_ - borrow_.records);
  }
  // Closes the braces `body` left open, `base` being what it returned, and
  // the parenthesis at `paren` if there is one.
  void close_body(TokenBuffer& out, std::uint32_t base, std::uint32_t paren = kNone) const {
    const std::uint32_t end = out.size();
    out.tokens[base + (outer_brace_ - head_.records)].end = end;
    out.tokens[base + (inner_brace_ - head_.records)].end = end;
    if (paren != kNone) out.tokens[paren].end = end;
  }

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  // The records and the text written up to a point.
  struct Piece {
    std::uint32_t records = 0;
    std::uint32_t text = 0;
  };
  void mark(Piece& p) const {
    p.records = buf_.size();
    p.text = static_cast<std::uint32_t>(buf_.text.size());
  }
  // Appends the records between `from` and `to`, at span `s` but for the
  // struct's name at `name`.
  void copy(TokenBuffer& out, Piece from, Piece to, Span s, std::uint32_t name) const {
    const std::uint32_t base = out.size();
    const std::uint32_t rebase = base - from.records;  // mod 2^32
    const std::uint32_t shift =
        static_cast<std::uint32_t>(out.text.size()) - from.text;  // mod 2^32
    out.text.append(buf_.text, from.text, to.text - from.text);
    out.tokens.insert(out.tokens.end(), buf_.tokens.cbegin() + from.records,
                      buf_.tokens.cbegin() + to.records);
    Token* const dst = out.tokens.data() + base;
    for (std::uint32_t i = 0; i < to.records - from.records; ++i) {
      dst[i].span = s;
      dst[i].close_span = s;
      dst[i].text_offset += shift;
      dst[i].end += rebase;
    }
    if (name != kNone) {
      Token& t = dst[name - from.records];
      t.span = name_span_;
      t.close_span = name_span_;
    }
  }

  TokenBuffer buf_;
  Span name_span_;
  std::uint32_t head_name_ = 0, body_name_ = 0;
  std::uint32_t outer_brace_ = 0, inner_brace_ = 0, paren_ = 0;
  Piece head_, body_, borrow_, clone_;
};

// `deprecated`: the struct is, so that naming it would warn.
void write_field(TokenBuffer& out, const SharedTokens& shared, const Ident& state_struct,
                 bool deprecated, std::size_t index, const Field& field, Span call_site) {
  FieldAttrs attrs;
  Status read = attr_parsing::parse_attrs("from_ref", field.attrs, attrs);
  if (!read) {
    append_compile_errors(out, read.error());
    return;
  }
  if (attrs.skip) return;
  // The compiler refuses such a field type where the struct declares it;
  // copied into an implementation's header it would be refused again.
  if (holds_impl_trait_or_placeholder(field.ty)) return;

  const Span s = field.ty.range.first_span(call_site);
  // A reference is handed out as it is.
  const bool reference = peel_invisible_groups(field.ty).kind == TypeKind::Reference;
  if (deprecated || is_deprecated(field.attrs)) Builder(out, s).code("#[allow(deprecated)]");
  shared.head(out, s);
  append_self_type(out, field.ty, state_struct);
  const std::uint32_t body = shared.body(out, s);
  std::uint32_t paren = ~std::uint32_t{0};
  if (reference) {
    shared.borrow(out, s);
  } else {
    paren = shared.clone(out, s);
  }
  if (field.ident) {
    out.push_ident(field.ident->name, field.ident->raw, field.ident->span);
  } else {
    Builder(out, s).lit_unsuffixed(index, field.range.first_span(call_site));
  }
  shared.close_body(out, body, paren);
}

}  // namespace

void expand_field(TokenBuffer& into, const Ident& state_struct, std::size_t index,
                  const Field& field, Span call_site) {
  write_field(into, SharedTokens(state_struct), state_struct, false, index, field, call_site);
}

TokenBuffer expand_field(const Ident& state_struct, std::size_t index, const Field& field,
                         Span call_site) {
  TokenBuffer out;
  expand_field(out, state_struct, index, field, call_site);
  return out;
}

Result<TokenBuffer> expand(const Item& item, Span call_site) {
  if (!item.generics.params.empty()) {
    return error_spanning(item.generics.params_range, call_site,
                          "`#[derive(FromRef)]` doesn't support generics");
  }
  for (const Attribute& attr : item.attrs) {
    if (attr_parsing::is_attribute_named(attr, "from_ref")) {
      return error_spanning(attr.range, call_site, "`#[from_ref(...)]` goes on fields");
    }
  }
  TokenBuffer out;
  // About 50 records and 165 bytes of text per field, and some types are
  // long: one allocation each.
  out.tokens.reserve(64 * item.fields.fields.size());
  out.text.reserve(256 * item.fields.fields.size());
  if (item.fields.fields.empty()) return out;
  const SharedTokens shared(item.ident);
  const bool deprecated = is_deprecated(item.attrs);
  for (std::size_t i = 0; i < item.fields.fields.size(); ++i) {
    write_field(out, shared, item.ident, deprecated, i, item.fields.fields[i], call_site);
  }
  return out;
}

}  // namespace zelk::from_ref
