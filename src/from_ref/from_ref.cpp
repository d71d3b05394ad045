#include "from_ref/from_ref.hpp"

#include <cstring>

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
  append_type_tokens(out, ty);
  for (std::uint32_t i = first; i < out.size(); ++i) {
    const Token& t = out.tokens[i];
    if (t.kind != TokenKind::Ident || t.raw != 0 || t.text_length != 4 ||
        std::memcmp(out.text.data() + t.text_offset, "Self", 4) != 0) {
      continue;
    }
    out.rename_ident(i, state_struct.name, state_struct.raw);
  }
}

// Appends the field's implementation to `b`'s buffer. `deprecated`: the
// struct is, so that naming it would warn.
void write_field(Builder& b, const Ident& state_struct, bool deprecated, std::size_t index,
                 const Field& field, Span call_site) {
  TokenBuffer& out = b.buffer();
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
  b.span(s);
  if (deprecated || is_deprecated(field.attrs)) b.code("#[allow(deprecated)]");
  b.code("impl ::zelk::extract::FromRef<").ident(state_struct).code("> for ");
  append_self_type(out, field.ty, state_struct);
  // The braces and parentheses open and close in the template text: fewer
  // pieces to append than nested groups of the builder, the same tokens.
  b.code("{ fn from_ref(state: &").ident(state_struct);
  // Called as a function, the clone needs no `Clone` in scope, and gives the
  // field's own type also for a reference not written as one (behind an
  // alias), where a method call would clone the referent.
  b.code(reference ? CodeText(") -> Self { state.")
                   : CodeText(") -> Self { ::std::clone::Clone::clone(&state."));
  if (field.ident) {
    b.ident(*field.ident);
  } else {
    b.lit_unsuffixed(index, field.range.first_span(call_site));
  }
  b.code(reference ? CodeText("} }") : CodeText(") } }"));
}

}  // namespace

void expand_field(TokenBuffer& into, const Ident& state_struct, std::size_t index,
                  const Field& field, Span call_site) {
  Builder b(into, call_site);
  write_field(b, state_struct, false, index, field, call_site);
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
  // Room for every field's implementation up front, for one allocation.
  out.tokens.reserve(64 * item.fields.fields.size());
  out.text.reserve(256 * item.fields.fields.size());
  Builder b(out, call_site);
  const bool deprecated = is_deprecated(item.attrs);
  for (std::size_t i = 0; i < item.fields.fields.size(); ++i) {
    write_field(b, item.ident, deprecated, i, item.fields.fields[i], call_site);
  }
  return out;
}

}  // namespace zelk::from_ref
