#include "from_request/extract_fields.hpp"

#include "quote/builder.hpp"

namespace zelk::from_request {

namespace {

enum class Form { Parts, PartsOfRequest, Request };

// Writes the field's initialiser straight into `into` (inside the groups its
// builder has open), every piece in its place: the member, the extractor
// call and its tail, at the spans each piece is made at.
Status extract_field(TokenBuffer& into, const Field& field, std::size_t index, Form form,
                     const std::optional<Path>& rejection, Span call_site) {
  attr::FromRequestFieldAttrs attrs;
  ZELK_TRY(attr::parse_field_attrs(field.attrs, attrs));
  const Span ty_span = field.ty.range.first_span(call_site);
  const bool option = peel_option(field.ty);
  const bool result = !option && peel_result_ok(field.ty);
  // `.map(inner)` and what follows it, after `.await`.
  auto tail = [&](Builder& b) {
    b.code(option ? ".ok().map" : ".map");
    b.parens([&](Builder& b) { write_into_inner(b, attrs.via, call_site); });
    if (option || result) return;
    b.code(".map_err").parens([&](Builder& b) {
      b.span(call_site);
      if (rejection) {
        b.code("<").tokens(*rejection).code(" as ::std::convert::From<_>>::from");
      } else {
        b.code("::zelk::response::IntoResponse::into_response");
      }
      b.span(ty_span);
    });
    b.code("?");
  };

  // The method's parameters `req`, `parts` and `state` are bound at the call
  // site; naming them at the field's type would put them in the field's
  // hygiene context, where a macro-made item cannot see them. rustc blames a
  // missing extractor impl on the argument whose type holds the state, so
  // `state` is passed through a call written at the field's type: the error
  // stays there.
  const Ident req{"req", false, call_site};
  const Ident parts{"parts", false, call_site};
  const Ident state_ident{"state", false, call_site};
  auto state = [&](Builder& b) {
    b.code("::std::convert::identity").parens([&](Builder& b) { b.ident(state_ident); });
  };
  Builder out(into, ty_span);
  write_member(out, field, index, call_site);
  out.code(":").braces([&](Builder& b) {
    switch (form) {
      case Form::Parts:
        b.code("::zelk::extract::FromRequestParts::from_request_parts")
            .parens([&](Builder& b) {
              b.ident(parts).code(",");
              state(b);
              b.code(",");
            })
            .code(".await");
        tail(b);
        break;
      case Form::PartsOfRequest:
        b.code("let (mut parts, body) = ")
            .ident(req)
            .code(".into_parts();")
            .code("let value = ::zelk::extract::FromRequestParts::from_request_parts")
            .parens([&](Builder& b) {
              b.code("&mut parts,");
              state(b);
              b.code(",");
            })
            .code(".await");
        tail(b);
        b.code(";").ident(req).code(" = ::zelk::http::Request::from_parts(parts, body); value");
        break;
      case Form::Request:
        b.code("::zelk::extract::FromRequest::from_request")
            .parens([&](Builder& b) {
              b.ident(req).code(",");
              state(b);
            })
            .code(".await");
        tail(b);
        break;
    }
  });
  out.code(",");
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

Status extract_fields(Builder& out, const Fields& fields, const std::optional<Path>& rejection,
                      Trait trait, Span call_site) {
  const std::size_t count = fields.fields.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Form form = trait == Trait::FromRequestParts ? Form::Parts
                      : i + 1 == count                 ? Form::Request
                                                       : Form::PartsOfRequest;
    ZELK_TRY(extract_field(out.buffer(), fields.fields[i], i, form, rejection, call_site));
  }
  return {};
}

}  // namespace zelk::from_request
