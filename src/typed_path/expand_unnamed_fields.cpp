/*
 * Writes the implementations for a tuple struct, whose captures fill the fields by position. It
 * first checks that there are as many captures as fields, then hands expand_with_pattern a
 * callback that writes the numbered pattern.
 */
#include "typed_path/expand_unnamed_fields.hpp"

#include <cstdint>

#include "syntax/parse.hpp"
#include "typed_path/expand_with_pattern.hpp"
#include "typed_path/simple_pluralize.hpp"

namespace zelk::typed_path {

Result<TokenBuffer> expand_unnamed_fields(const Fields& fields, const Ident& ident,
                                          const LitStr& path, const std::vector<Segment>& segments,
                                          const std::optional<Path>& rejection, Span call_site) {
  std::size_t num_captures = 0;
  for (const Segment& segment : segments) num_captures += segment.is_capture() ? 1 : 0;
  const std::size_t num_fields = fields.fields.size();
  // `/:id/:team` on a struct of one field reports "Path has 2 captures but struct has 1 field".
  // The error is placed at the fields, not at the path literal.
  if (num_captures != num_fields) {
    return error_spanning(fields.range, call_site,
                          "Mismatch in number of captures and fields. Path has " +
                              simple_pluralize(num_captures, "capture") + " but struct has " +
                              simple_pluralize(num_fields, "field"));
  }

  // `0: id, 1: team,`: tuple fields by their numeric names.
  return expand_with_pattern(ident, path, segments, rejection, call_site,
                             [&](Builder& b, const std::vector<Ident>& captures) {
                               // Counts captures only, so fixed segments between them do not shift
                               // the field numbers.
                               std::uint64_t index = 0;
                               for (const Ident& capture : captures) {
                                 // The number carries no type suffix, because Rust accepts a tuple
                                 // field's name only as a bare integer such as `0`.
                                 b.lit_unsuffixed(index++, call_site).code(":").ident(capture);
                                 b.code(",");
                               }
                             });
}

}  // namespace zelk::typed_path
