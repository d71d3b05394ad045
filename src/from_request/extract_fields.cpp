#include "from_request/extract_fields.hpp"

#include "quote/builder.hpp"
#include "tokens/optional.hpp"

namespace zelk::from_request {

namespace {

enum class Form { Parts, PartsOfRequest, Request };

// Writes the field's initialiser into `out`, at the field's type's span
// except where a piece has a span of its own. Runs of template text with no
// piece between them are written as one text, groups opened and closed in
// the text: the same tokens, for a fraction of the calls.
Status extract_field(Builder& out, const Field& field, std::size_t index, Form form,
                     const Optional<Path>& rejection, Span call_site) {
  attr::FromRequestFieldAttrs attrs;
  ZELK_TRY(attr::parse_field_attrs(field.attrs, attrs));
  const Span ty_span = field.ty.range.first_span(call_site);
  const bool option = peel_option(field.ty);
  const bool result = !option && peel_result_ok(field.ty);
  // `.map(inner)` and what follows it, after `.await`.
  auto tail = [&] {
    const bool map_err = !option && !result;
    if (attrs.via) {
      out.code(option ? CodeText(".ok().map(") : CodeText(".map("));
      write_into_inner(out, attrs.via, call_site);
      out.code(map_err ? CodeText(").map_err(") : CodeText(")"));
    } else if (map_err) {
      out.code(".map(::std::convert::identity).map_err(");
    } else {
      out.code(option ? CodeText(".ok().map(::std::convert::identity)")
                      : CodeText(".map(::std::convert::identity)"));
    }
    if (!map_err) return;
    out.span(call_site);
    if (rejection) {
      out.code("<").tokens(*rejection).code(" as ::std::convert::From<_>>::from");
    } else {
      out.code("::zelk::response::IntoResponse::into_response");
    }
    out.span(ty_span).code(")?");
  };

  // The method's parameters `req`, `parts` and `state` are bound at the call
  // site; naming them at the field's type would put them in the field's
  // hygiene context, where a macro-made item cannot see them. rustc blames a
  // missing extractor impl on the argument whose type holds the state, so
  // `state` is passed through a call written at the field's type
  // (`::std::convert::identity(state)`): the error stays there.
  const Span outer = out.current_span();
  out.span(ty_span);
  write_member(out, field, index, call_site);
  switch (form) {
    case Form::Parts:
      out.code(": { ::zelk::extract::FromRequestParts::from_request_parts(")
          .ident("parts", call_site)
          .code(", ::std::convert::identity(")
          .ident("state", call_site)
          .code("), ).await");
      tail();
      out.code("},");
      break;
    case Form::PartsOfRequest:
      out.code(": { let (mut parts, body) = ")
          .ident("req", call_site)
          .code(
              ".into_parts(); let value = ::zelk::extract::FromRequestParts::from_request_parts("
              "&mut parts, ::std::convert::identity(")
          .ident("state", call_site)
          .code("), ).await");
      tail();
      out.code("; ")
          .ident("req", call_site)
          .code(" = ::zelk::http::Request::from_parts(parts, body); value },");
      break;
    case Form::Request:
      out.code(": { ::zelk::extract::FromRequest::from_request(")
          .ident("req", call_site)
          .code(", ::std::convert::identity(")
          .ident("state", call_site)
          .code(")).await");
      tail();
      out.code("},");
      break;
  }
  out.span(outer);
  return {};
}

}  // namespace

bool peel_option(const Type& ty) {
  const PathSegment* seg = generic_last_segment(ty, "Option");
  return seg != nullptr && seg->args.size() == 1 && seg->args.front().kind == GenericArgKind::Type;
}

bool peel_result_ok(const Type& ty) {
  const PathSegment* seg = generic_last_segment(ty, "Result");
  return seg != nullptr && seg->args.size() == 2 && seg->args.front().kind == GenericArgKind::Type;
}

void write_member(Builder& out, const Field& field, std::size_t index, Span call_site) {
  if (field.ident) {
    out.ident(*field.ident);
  } else {
    out.lit_unsuffixed(index, field.range.first_span(call_site));
  }
}

void write_into_inner(Builder& out, const attr_parsing::Slot<attr::kw::via, Path>& via,
                      Span call_site) {
  if (!via) {
    out.code("::std::convert::identity");
    return;
  }
  const Path& path = via->value;
  const Span span = out.current_span();
  out.span(path.range.first_span(call_site));
  out.code("|").tokens(path).parens([](Builder& b) { b.code("inner"); }).code("| inner");
  out.span(span);
}

Status extract_fields(Builder& out, const Fields& fields, const Optional<Path>& rejection,
                      Trait trait, Span call_site) {
  const std::size_t count = fields.fields.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Form form = trait == Trait::FromRequestParts ? Form::Parts
                      : i + 1 == count                 ? Form::Request
                                                       : Form::PartsOfRequest;
    ZELK_TRY(extract_field(out, fields.fields[i], i, form, rejection, call_site));
  }
  return {};
}

}  // namespace zelk::from_request
