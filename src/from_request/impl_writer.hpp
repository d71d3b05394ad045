// Pieces every generated extractor implementation shares, so that each
// strategy writes only what is its own.
#pragma once

#include <string_view>

#include "from_request/state.hpp"
#include "from_request/trait.hpp"
#include "quote/builder.hpp"
#include "syntax/ast.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"

namespace zelk::from_request {

// `T1, T2` (no trailing comma).
void type_list(Builder& out, const Vec<Type>& types);

// `#[::zelk::async_trait] #[automatically_derived] impl<...> ::zelk::extract::Trait<...> for `;
// `last_param` (a parameter with its bounds, or nothing) ends the list after `impl<`.
void impl_header(Builder& out, Trait trait, const Vec<Type>& impl_generics,
                 const Vec<Type>& trait_generics, const TokenBuffer& last_param = {});

// The request parameter: moved in, or rebuilt between field extractions.
enum class RequestParam { Moved, Mutable };

// `async fn from_request(req: ..., state: &S,) -> ::std::result::Result<Self, Self::Rejection> {`:
// the method's body follows, and `}` closes it.
void open_extract_method(Builder& out, Trait trait, const State& state, RequestParam request);

// How the inner extractor's rejection becomes the implementation's: the
// container's rejection type through `From`, or a plain response.
struct ViaRejection {
  TokenBuffer type;
  TokenBuffer map_err;
};
ViaRejection via_rejection(const Optional<Path>& rejection, Span call_site);

// `::zelk::extract::Trait::method(req, state).await.map(|Via(binding)| `: the
// value follows, then close_extract_via.
void open_extract_via(Builder& out, Trait trait, const Path& via, std::string_view binding);
// `).map_err(map_err)` after the value.
void close_extract_via(Builder& out, const TokenBuffer& map_err);

}  // namespace zelk::from_request
