// What named-field and tuple typed paths share: the three implementations,
// differing only in how `self` is destructured for `Display`.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quote/builder.hpp"
#include "syntax/ast.hpp"
#include "tokens/token.hpp"
#include "typed_path/captures_from_path.hpp"
#include "typed_path/format_str_from_path.hpp"
#include "typed_path/impls.hpp"
#include "typed_path/segment.hpp"

namespace zelk::typed_path {

// `pattern(b, captures)` writes the contents of the braces after `let Self`
// into a builder spanned at the path literal.
template <class F>
TokenBuffer expand_with_pattern(const Ident& ident, const LitStr& path,
                                const std::vector<Segment>& segments,
                                const std::optional<Path>& rejection, Span call_site, F&& pattern) {
  const std::string format_str = format_str_from_path(segments);
  const std::vector<Ident> captures = captures_from_path(segments);

  Builder destructure(path.span);
  std::forward<F>(pattern)(destructure, captures);

  Builder out(call_site);
  write_typed_path_impl(out, ident, path);
  write_display_impl(out, ident, path, destructure.buffer(), format_str, captures, call_site);
  write_path_extractor_impl(out, ident, rejection, call_site);
  return std::move(out).finish();
}

}  // namespace zelk::typed_path
