#include "typed_path/expand_unnamed_fields.hpp"

#include <cstdint>
#include <string>

#include "quote/builder.hpp"
#include "syntax/parse.hpp"
#include "typed_path/captures_from_path.hpp"
#include "typed_path/format_str_from_path.hpp"
#include "typed_path/impls.hpp"
#include "typed_path/simple_pluralize.hpp"

namespace zelk::typed_path {

Result<TokenBuffer> expand_unnamed_fields(const Fields& fields, const Ident& ident,
                                          const LitStr& path, const std::vector<Segment>& segments,
                                          const std::optional<Path>& rejection, Span call_site) {
  std::size_t num_captures = 0;
  for (const Segment& segment : segments) num_captures += segment.is_capture() ? 1 : 0;
  const std::size_t num_fields = fields.fields.size();
  if (num_captures != num_fields) {
    return error_spanning(fields.range, call_site,
                          "Mismatch in number of captures and fields. Path has " +
                              simple_pluralize(num_captures, "capture") + " but struct has " +
                              simple_pluralize(num_fields, "field"));
  }

  const std::string format_str = format_str_from_path(segments);
  const std::vector<Ident> captures = captures_from_path(segments);

  // `0: id, 1: team,`: tuple fields by their numeric names.
  Builder pattern(path.span);
  std::uint64_t index = 0;
  for (const Ident& capture : captures) {
    pattern.lit_unsuffixed(index++, call_site).code(":").ident(capture).code(",");
  }

  Builder out(call_site);
  write_typed_path_impl(out, ident, path);
  write_display_impl(out, ident, path, pattern.buffer(), format_str, captures, call_site);
  write_path_extractor_impl(out, ident, rejection, call_site);
  return std::move(out).finish();
}

}  // namespace zelk::typed_path
