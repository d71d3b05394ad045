#include "typed_path/expand_named_fields.hpp"

#include <string>

#include "quote/builder.hpp"
#include "typed_path/captures_from_path.hpp"
#include "typed_path/format_str_from_path.hpp"
#include "typed_path/impls.hpp"

namespace zelk::typed_path {

TokenBuffer expand_named_fields(const Ident& ident, const LitStr& path,
                                const std::vector<Segment>& segments,
                                const std::optional<Path>& rejection, Span call_site) {
  const std::string format_str = format_str_from_path(segments);
  const std::vector<Ident> captures = captures_from_path(segments);

  // `id, post_id,`: every capture names a field, each followed by a comma.
  Builder pattern(path.span);
  for (const Ident& capture : captures) pattern.ident(capture).code(",");

  Builder out(call_site);
  write_typed_path_impl(out, ident, path);
  write_display_impl(out, ident, path, pattern.buffer(), format_str, captures, call_site);
  write_path_extractor_impl(out, ident, rejection, call_site);
  return std::move(out).finish();
}

}  // namespace zelk::typed_path
