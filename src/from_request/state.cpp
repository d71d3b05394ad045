#include "from_request/state.hpp"

#include "from_request/attr/from_request_field_attrs.hpp"
#include "lib/infer_state_types.hpp"
#include "syntax/parse.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"

namespace zelk::from_request {

State State::custom(Type ty) {
  return State(Kind::Custom, std::move(ty), {}, 0);
}

State State::generic(std::string_view name, Span call_site) {
  return State(Kind::Generic, type_from_ident(Ident{std::string(name), false, call_site}), name,
               call_site);
}

State State::ambiguous(std::string_view name, Span call_site) {
  return State(Kind::Ambiguous, Optional<Type>(), name, call_site);
}

Type State::s_type() const {
  return type_from_ident(Ident{name_, false, call_site_});
}

Vec<Type> State::impl_generics() const {
  switch (kind_) {
    case Kind::Custom:
      return {};
    case Kind::Generic:
      return {*ty_};
    case Kind::Ambiguous:
      break;
  }
  return {s_type()};
}

Vec<Type> State::trait_generics() const {
  if (kind_ == Kind::Ambiguous) return {s_type()};
  return {*ty_};
}

TokenBuffer State::bounds() const {
  Builder out(call_site_);
  if (kind_ == Kind::Custom) return std::move(out).finish();
  to_tokens(out);
  out.code(" : ::std::marker::Send + ::std::marker::Sync ,");
  return std::move(out).finish();
}

void State::to_tokens(Builder& out) const {
  if (kind_ == Kind::Ambiguous) {
    out.tokens(s_type());
  } else {
    out.tokens(*ty_);
  }
}

bool path_ident_is_state(const Path& path) {
  return last_segment_named(path, "State") != nullptr;
}

Optional<Type> state_from_via(const Ident& name, const Path& via) {
  if (!path_ident_is_state(via)) return {};
  return type_from_ident(name);
}

namespace {

// The state type that `field` is extracted with: `T` of a `State<T>` field
// type, or, from its attributes, the declared type of a field extracted
// `via(...State)`. Malformed attributes are skipped here and reported by the
// writer that reads them again.
const Type* field_type_state(const Field& field) {
  return infer_state_type(field.ty);
}
const Type* field_attribute_state(const Field& field) {
  attr::FromRequestFieldAttrs attrs;
  if (!attr::parse_field_attrs(field.attrs, attrs).ok() || !attrs.via) return nullptr;
  return path_ident_is_state(attrs.via->value) ? &field.ty : nullptr;
}

}  // namespace

State resolve_struct_state(const attr::FromRequestContainerAttrs& attrs, const Ident& name,
                           const Fields& fields, std::string_view state_name, Span call_site) {
  if (attrs.state) return State::custom(attrs.state->value);
  // Every field's type first, then every field's attributes, then the
  // container's `via`: the first candidate found is the one kept.
  // Candidates are equal when written with the same tokens. Two distinct
  // ones already make the state ambiguous, so the scan keeps two at most:
  // comparing with a growing list would be quadratic in the fields.
  const Type* candidates[2] = {nullptr, nullptr};
  std::size_t count = 0;
  auto insert = [&](const Type& ty) {
    // The compiler refuses such a type in the field already; as the state
    // it would be refused again in the implementation's header.
    if (count == 2 || holds_impl_trait_or_placeholder(ty)) return;
    for (std::size_t i = 0; i < count; ++i) {
      if (same_tokens(candidates[i]->range, ty.range)) return;
    }
    candidates[count++] = &ty;
  };
  for (const auto find : {field_type_state, field_attribute_state}) {
    for (const Field& field : fields.fields) {
      if (const Type* ty = find(field)) insert(*ty);
    }
  }
  Optional<Type> via_state;
  if (attrs.via) {
    via_state = state_from_via(name, attrs.via->value);
    if (via_state) insert(*via_state);
  }
  if (count == 0) return State::generic(state_name, call_site);
  if (count == 1) return State::custom(*candidates[0]);
  return State::ambiguous(state_name, call_site);
}

State resolve_enum_state(const attr::FromRequestContainerAttrs& attrs, const Ident& name,
                         std::string_view state_name, Span call_site) {
  if (attrs.state) return State::custom(attrs.state->value);
  if (attrs.via) {
    if (auto ty = state_from_via(name, attrs.via->value)) return State::custom(std::move(*ty));
  }
  return State::generic(state_name, call_site);
}

}  // namespace zelk::from_request
