// The implementations every typed path writes, shared by the writers for
// named-field, tuple and unit structs. Outside names are written by absolute
// path, prelude ones included, so the user's own names cannot stand in.
#pragma once

#include <string_view>

#include "syntax/ast.hpp"
#include "tokens/function_ref.hpp"
#include "tokens/optional.hpp"
#include "tokens/token.hpp"
#include "tokens/vec.hpp"

namespace zelk {
class Builder;
}

namespace zelk::typed_path {

// `impl ::zelk_extra::routing::TypedPath`, spanned at the path literal.
void write_typed_path_impl(Builder& out, const Ident& ident, const LitStr& path);

// `impl ::std::fmt::Display` that destructures `self` with `pattern` (the
// contents of the braces after `let Self`) and writes `format_str` with one
// percent-encoded named argument per capture, its value read from the
// capture's binding. Template tokens take the path literal's span; the
// format string the call site's.
void write_display_impl(Builder& out, const Ident& ident, const LitStr& path,
                        const TokenBuffer& pattern, std::string_view format_str,
                        const Vec<Ident>& captures, const Vec<Ident>& bindings,
                        std::string_view formatter, Span call_site);

// `impl<S> ::zelk::extract::FromRequestParts<S>` through the path extractor,
// spanned at the call site; `state` names the type parameter.
void write_path_extractor_impl(Builder& out, const Ident& ident, const Optional<Path>& rejection,
                               std::string_view state, Span call_site);

// The frame of every typed path's `FromRequestParts` implementation, spanned
// at the call site: the header, `type Rejection = ` with the type
// `rejection` writes, then the method, its state parameter named
// `state_param`, with the body `body` writes.
void write_from_request_parts_impl(Builder& out, const Ident& ident, std::string_view state,
                                   std::string_view state_param, Span call_site,
                                   FunctionRef<void(Builder&)> rejection,
                                   FunctionRef<void(Builder&)> body);

}  // namespace zelk::typed_path
