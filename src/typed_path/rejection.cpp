/*
 * Writes the Rust tokens that name a generated extractor's rejection type and, for a custom one,
 * convert the path extractor's rejection into it.
 */
#include "typed_path/rejection.hpp"

#include <utility>

#include "quote/builder.hpp"
#include "tokens/optional.hpp"

namespace zelk::typed_path {

void write_path_rejection(Builder& out, std::string_view state) {
  out.code("<::zelk::extract::Path<Self> as ::zelk::extract::FromRequestParts<")
      .ident(state)
      .code(">>::Rejection");
}

void write_rejection_assoc_type(Builder& out, const Optional<Path>& rejection,
                                std::string_view state) {
  if (rejection) {
    out.tokens(*rejection);
  } else {
    write_path_rejection(out, state);
  }
}

void write_map_err_rejection(Builder& out, const Optional<Path>& rejection,
                             std::string_view state) {
  if (!rejection) return;
  // The source type inside `From<...>` is written by write_path_rejection, so it matches the error
  // that the extraction before it yields.
  out.code(".map_err(|rejection| { <").tokens(*rejection).code(" as ::std::convert::From<");
  write_path_rejection(out, state);
  out.code(">>::from(rejection) })");
}

}  // namespace zelk::typed_path
