// The state type a generated extractor implementation is written for, and
// how it is found.
#pragma once

#include <string>
#include <string_view>

#include "from_request/attr/from_request_container_attrs.hpp"
#include "quote/builder.hpp"
#include "syntax/ast.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"

namespace zelk::from_request {

class State {
 public:
  enum class Kind { Custom, Generic, Ambiguous };

  static State custom(Type ty);
  // Generic over a new parameter `name` (`S`, unless the item uses it) at the
  // call site.
  static State generic(std::string_view name, Span call_site);
  static State ambiguous(std::string_view name, Span call_site);

  Kind kind() const { return kind_; }
  bool is_ambiguous() const { return kind_ == Kind::Ambiguous; }

  // The type parameters to declare after `impl<`.
  Vec<Type> impl_generics() const;
  // The trait's generic argument (always one).
  Vec<Type> trait_generics() const;
  // Where-clause entries, each ending in a comma.
  TokenBuffer bounds() const;
  // The tokens naming the state type.
  void to_tokens(Builder& out) const;

 private:
  State(Kind kind, Optional<Type> ty, std::string_view name, Span call_site)
      : kind_(kind), ty_(std::move(ty)), name_(name), call_site_(call_site) {}
  Type s_type() const;

  Kind kind_;
  Optional<Type> ty_;  // Custom and Generic
  std::string name_;   // Generic and Ambiguous
  Span call_site_;
};

// The last segment of the path is `State`.
bool path_ident_is_state(const Path& path);
// The container's own name as a type when the via path ends in `State`.
Optional<Type> state_from_via(const Ident& name, const Path& via);

// `state_name` names the parameter of a generic or ambiguous state.
State resolve_struct_state(const attr::FromRequestContainerAttrs& attrs, const Ident& name,
                           const Fields& fields, std::string_view state_name, Span call_site);
// Variant fields are not inspected, so an enum's state is never ambiguous.
State resolve_enum_state(const attr::FromRequestContainerAttrs& attrs, const Ident& name,
                         std::string_view state_name, Span call_site);

}  // namespace zelk::from_request
