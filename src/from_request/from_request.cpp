/*
 * Turns a parsed struct or enum into its extractor implementation, or into the error that prevents
 * it. `expand` chooses by item kind; both paths parse the container attributes, then resolve the
 * state type, then hand over to an implementation writer. A struct with `via` is extracted all at
 * once and one without it field by field, while an enum must have `via`. Deprecation is handled
 * last, by wrapping the finished tokens.
 */
#include "from_request/from_request.hpp"

#include <string>

#include "attr_parsing/attr_parsing.hpp"
#include "from_request/attr/from_request_container_attrs.hpp"
#include "from_request/generated_names.hpp"
#include "from_request/generics_check.hpp"
#include "from_request/impl_enum_by_extracting_all_at_once.hpp"
#include "from_request/impl_struct_by_extracting_all_at_once.hpp"
#include "from_request/impl_struct_by_extracting_each_field.hpp"
#include "from_request/state.hpp"
#include "quote/builder.hpp"
#include "quote/compile_error.hpp"
#include "syntax/parse.hpp"
#include "tokens/optional.hpp"

namespace zelk::from_request {

namespace {

using attr::FromRequestContainerAttrs;

// The implementation behind `#[allow(deprecated)]`, for an item whose
// deprecated name or fields it uses: else each use would warn in the user's
// crate.
Result<TokenBuffer> allowing_deprecated(Result<TokenBuffer> impl, Span call_site) {
  // A failure passes through unchanged, so callers need not test the result before wrapping it.
  if (!impl.ok()) return impl;
  Builder out(call_site);
  // An outer attribute applies to the item that follows it, so it has to come before the
  // implementation's tokens.
  out.code("#[allow(deprecated)]").tokens(impl.value());
  return std::move(out).finish();
}

// The implementation declares its own type parameter in place of the
// struct's: the rejection and state types, which may name the struct's, name
// the implementation's instead.
Status rename_struct_param(const GenericTypeParam& param, const GeneratedNames& names,
                           FromRequestContainerAttrs& attrs) {
  // With a struct parameter `T` and `names.wrapped` equal to `W`, `rejection(MyRejection<T>)`
  // becomes `MyRejection<W>`, and a state type is rewritten the same way.
  const std::string_view from = param.ident.name;
  if (from == names.wrapped) return {};
  // Renamed tokens are the parsed ones with one name changed: they parse
  // again, at the spans they had.
  if (attrs.rejection) {
    Path& rejection = attrs.rejection->value;
    // The parameter's own span is the fallback for a path whose range yields no first span.
    const Span span = rejection.range.first_span(param.ident.span);
    ZELK_TRY_ASSIGN(
        rejection, parse_owned_type_path(rename_ident(rejection.range, from, names.wrapped), span));
  }
  if (attrs.state) {
    Type& state = attrs.state->value;
    const Span span = state.range.first_span(param.ident.span);
    ZELK_TRY_ASSIGN(state, parse_owned_type(rename_ident(state.range, from, names.wrapped), span));
  }
  return {};
}

Result<TokenBuffer> expand_struct(const Item& item, Trait trait, Span call_site) {
  const GeneratedNames names = generated_names(item);
  Optional<GenericTypeParam> generic_param;
  ZELK_TRY(parse_single_generic_type_on_struct(item.generics, item.fields, trait, call_site,
                                               generic_param));
  FromRequestContainerAttrs attrs;
  ZELK_TRY(attr_parsing::parse_attrs("from_request", item.attrs, attrs));
  // Renaming must come before the state is resolved and the rejection is moved out below, since
  // both are taken from `attrs`. Without `via` the generic parameter goes to
  // `error_on_generic_ident` instead.
  if (generic_param && attrs.via) ZELK_TRY(rename_struct_param(*generic_param, names, attrs));
  const State state = resolve_struct_state(attrs, item.ident, item.fields, names.state, call_site);
  // This moves from `attrs.rejection`, so code below must use the local `rejection`; `attrs.via`
  // is untouched and still decides the path.
  const Optional<Path> rejection = attr_parsing::second(std::move(attrs.rejection));

  if (!attrs.via) ZELK_TRY(error_on_generic_ident(generic_param, trait));
  Result<TokenBuffer> out =
      attrs.via ? impl_struct_by_extracting_all_at_once(item.ident, item.fields, attrs.via->value,
                                                        rejection, generic_param, state, trait,
                                                        names, call_site)
                : impl_struct_by_extracting_each_field(item.ident, item.fields, rejection, state,
                                                       trait, call_site);
  // Only the field-by-field implementation names the fields.
  bool deprecated = is_deprecated(item.attrs);
  // The scan is skipped when `via` is set or the struct itself is deprecated, and it stops at the
  // first deprecated field: with the second of three marked, the third is not looked at.
  for (std::size_t i = 0; !attrs.via && !deprecated && i < item.fields.fields.size(); ++i) {
    deprecated = is_deprecated(item.fields.fields[i].attrs);
  }
  if (deprecated) out = allowing_deprecated(std::move(out), call_site);
  // A failed expansion returns its own error alone. An ambiguous state does not replace the
  // implementation: its message is appended, so both reach the output.
  if (!out.ok() || !state.is_ambiguous()) return out;
  append_compile_errors(
      out.value(),
      Error::at(call_site,
                "can't infer state type, please add `#[from_request(state(MyStateType))]` "
                "attribute"));
  return out;
}

Result<TokenBuffer> expand_enum(const Item& item, Trait trait, Span call_site) {
  if (!item.generics.params.empty() || item.generics.where_clause) {
    // The error points at the parameter list if there is one, otherwise at the where clause, which
    // the test above guarantees is present.
    const TokenRange& generics = !item.generics.params.empty() ? item.generics.params_range
                                                               : item.generics.where_clause->range;
    return error_spanning(
        generics, call_site,
        join({"`#[derive(", display(trait), ")]` on enums don't support generics"}));
  }
  FromRequestContainerAttrs attrs;
  ZELK_TRY(attr_parsing::parse_attrs("from_request", item.attrs, attrs));
  const State state = resolve_enum_state(attrs, item.ident, generated_names(item).state, call_site);
  if (attrs.via) {
    Result<TokenBuffer> out = impl_enum_by_extracting_all_at_once(
        item.ident, item.variants, attrs.via->value,
        attr_parsing::second(std::move(attrs.rejection)), state, trait, call_site);
    if (!is_deprecated(item.attrs)) return out;
    return allowing_deprecated(std::move(out), call_site);
  }
  // From here on the result is an error, as `via` is absent. A lone `rejection` is blamed at its
  // keyword; a lone `state`, or no argument at all, gets the message about the missing `via` at
  // the call site.
  if (attrs.rejection) {
    return Error::at(attrs.rejection->keyword.span, "cannot use `rejection` without `via`");
  }
  return Error::at(call_site, "missing `#[from_request(via(...))]`");
}

}  // namespace

Result<TokenBuffer> expand(const Item& item, Trait trait, Span call_site) {
  switch (item.kind) {
    case ItemKind::Struct:
      return expand_struct(item, trait, call_site);
    case ItemKind::Enum:
      return expand_enum(item, trait, call_site);
    default:
      return error_spanning(item.range, call_site, "expected `struct` or `enum`");
  }
}

}  // namespace zelk::from_request
