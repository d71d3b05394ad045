/*
 * Writes the `TypedPath` implementation, whose `PATH` constant is the attribute's own literal; the
 * tokens around it take its span.
 */
#include "typed_path/impls.hpp"

namespace zelk::typed_path {

void write_typed_path_impl(Builder& out, const Ident& ident, const LitStr& path) {
  out.span(path.span)
      .code("#[automatically_derived] impl ::zelk_extra::routing::TypedPath for ")
      .ident(ident)
      .braces([&](Builder& b) { b.code("const PATH: &'static str = ").tokens(path).code(";"); });
}

}  // namespace zelk::typed_path
