#include "from_request/extract_fields.hpp"

#include "quote/builder.hpp"

namespace zelk::from_request {

namespace {

enum class Form { Parts, PartsOfRequest, Request };

// Writes the field's initialiser straight into `into` (inside the groups its
// builder has open).
Status extract_field(TokenBuffer& into, const Field& field, std::size_t index, Form form,
                     const std::optional<Path>& rejection, Span call_site) {
  attr::FromRequestFieldAttrs attrs;
  ZELK_TRY(attr::parse_field_attrs(field.attrs, attrs));
  TokenBuffer name = member(field, index, call_site);
  Span ty_span = field.ty.range.first_span(call_site);
  TokenBuffer inner = into_inner(attrs.via, ty_span, call_site);

  Builder tail(ty_span);
  if (peel_option(field.ty)) {
    tail.code(".ok().map").parens([&](Builder& b) { b.tokens(inner); });
  } else if (peel_result_ok(field.ty)) {
    tail.code(".map").parens([&](Builder& b) { b.tokens(inner); });
  } else {
    Builder map_err(call_site);
    if (rejection) {
      map_err.code("<").tokens(*rejection).code(" as ::std::convert::From<_>>::from");
    } else {
      map_err.code("::zelk::response::IntoResponse::into_response");
    }
    tail.code(".map").parens([&](Builder& b) { b.tokens(inner); });
    tail.code(".map_err").parens([&](Builder& b) { b.tokens(map_err.buffer()); }).code("?");
  }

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
  out.tokens(name).code(":").braces([&](Builder& b) {
    switch (form) {
      case Form::Parts:
        b.code("::zelk::extract::FromRequestParts::from_request_parts")
            .parens([&](Builder& b) {
              b.ident(parts).code(",");
              state(b);
              b.code(",");
            })
            .code(".await")
            .tokens(tail.buffer());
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
            .code(".await")
            .tokens(tail.buffer())
            .code(";")
            .ident(req)
            .code(" = ::zelk::http::Request::from_parts(parts, body); value");
        break;
      case Form::Request:
        b.code("::zelk::extract::FromRequest::from_request")
            .parens([&](Builder& b) {
              b.ident(req).code(",");
              state(b);
            })
            .code(".await")
            .tokens(tail.buffer());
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

TokenBuffer member(const Field& field, std::size_t index, Span call_site) {
  Builder out(call_site);
  if (field.ident) {
    out.ident(*field.ident);
  } else {
    out.lit_unsuffixed(index, field.range.first_span(call_site));
  }
  return std::move(out).finish();
}

TokenBuffer into_inner(const attr_parsing::Slot<attr::kw::via, Path>& via, Span ty_span,
                       Span call_site) {
  if (!via) {
    Builder out(ty_span);
    out.code("::std::convert::identity");
    return std::move(out).finish();
  }
  const Path& path = via->value;
  Builder out(path.range.first_span(call_site));
  out.code("|").tokens(path).parens([](Builder& b) { b.code("inner"); }).code("| inner");
  return std::move(out).finish();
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
