/*
 * Writes the extractor implementation of a struct that a container via extracts in one go. A plain
 * struct is what the via extractor holds; a generic `struct Name<T>(T)` has its field extracted
 * and is then wrapped around it. Small builders first collect the parts that differ between the
 * two cases, and the final sequence joins them with the shared writers. A part left empty adds
 * nothing, so that sequence needs no branches.
 */
#include "from_request/impl_struct_by_extracting_all_at_once.hpp"

#include "from_request/attr/from_request_field_attrs.hpp"
#include "from_request/impl_writer.hpp"
#include "quote/builder.hpp"
#include "syntax/parse.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"

namespace zelk::from_request {

Result<TokenBuffer> impl_struct_by_extracting_all_at_once(
    const Ident& ident, const Fields& fields, const Path& via, const Optional<Path>& rejection,
    const Optional<GenericTypeParam>& generic_param, const State& state, Trait trait,
    const GeneratedNames& names, Span call_site) {
  for (const Field& field : fields.fields) {
    attr::FromRequestFieldAttrs attrs;
    ZELK_TRY(attr::parse_field_attrs(field.attrs, attrs));
    if (attrs.via) {
      return Error::at(attrs.via->keyword.span,
                       "`#[from_request(via(...))]` on a field cannot be used together with "
                       "`#[from_request(...)]` on the container");
    }
  }

  Span via_span = via.range.first_span(call_site);
  ViaRejection own_rejection = via_rejection(rejection, call_site);

  Optional<Type> marker;
  if (path_ident_is_state(via)) marker = via_marker_type(trait, names.marker, call_site);

  Vec<Type> impl_generics;
  // The marker goes first in the impl's list but last among the trait's arguments, where it
  // follows the state type.
  if (marker) impl_generics.push_back(*marker);
  for (Type& t : state.impl_generics()) impl_generics.push_back(std::move(t));
  // The implementation's own parameter in place of the struct's, with the
  // struct's bounds (its default has no place in an impl).
  Builder wrapped(call_site);
  if (generic_param) {
    wrapped.ident(names.wrapped);
    if (!generic_param->bounds.empty()) {
      // Bounds may mention the parameter itself: if the chosen name is `T0`, `T: Into<T>` has to
      // become `T0: Into<T0>`.
      wrapped.code(":").tokens(
          rename_ident(generic_param->bounds, generic_param->ident.name, names.wrapped));
    }
  }

  Vec<Type> trait_generics = state.trait_generics();
  if (marker) trait_generics.push_back(*marker);

  // `value` names the closure's binding, so it takes the binding's span.
  const Ident binding{"value", false, via_span};
  Builder self_args(call_site);
  Builder arg(call_site);
  Builder value(call_site);
  // For `struct Wrap<T>(T)` with `via(Json)` these give `Wrap<T>`, `Json<T>` and the closure
  // `|Json(value)| Wrap(value)`. Without a parameter they give the bare name, `Json<Self>` and
  // `|Json(value)| value`.
  if (generic_param) {
    self_args.code("<").ident(names.wrapped).code(">");
    arg.ident(names.wrapped);
    value.ident(ident).parens([&](Builder& b) { b.ident(binding); });
  } else {
    arg.code("Self");
    value.ident(binding);
  }

  Builder rejection_bound(call_site);
  // The generated map_err calls `From::from` on the via extractor's rejection, so the where clause
  // must promise that conversion. The source type is named through the trait, with the same
  // arguments as in the header.
  if (rejection) {
    rejection_bound.tokens(*rejection)
        .code(": ::std::convert::From<<")
        .tokens(via)
        .code("<")
        .tokens(arg.buffer())
        .code("> as ::zelk::extract::")
        .ident(display(trait))
        .code("<");
    type_list(rejection_bound, trait_generics);
    rejection_bound.code(">>::Rejection>,");
  }

  Builder out(via_span);
  impl_header(out, trait, impl_generics, trait_generics, wrapped.buffer());
  out.ident(ident).tokens(self_args.buffer());
  out.code(" where ").tokens(via).code("<").tokens(arg.buffer());
  out.code(">: ::zelk::extract::").ident(display(trait)).code("<");
  type_list(out, trait_generics);
  // Each where entry brings its own trailing comma, so the rejection and state bounds can follow
  // directly, whether empty or not.
  out.code(">,").tokens(rejection_bound.buffer()).tokens(state.bounds());
  out.code("{ type Rejection = ").tokens(own_rejection.type).code(";");
  open_extract_method(out, trait, state, RequestParam::Moved);
  open_extract_via(out, trait, via, "value");
  out.tokens(value.buffer());
  close_extract_via(out, own_rejection.map_err);
  out.code("} }");
  return std::move(out).finish();
}

}  // namespace zelk::from_request
