#include "typed_path/expand_named_fields.hpp"

#include "typed_path/expand_with_pattern.hpp"

namespace zelk::typed_path {

TokenBuffer expand_named_fields(const Ident& ident, const LitStr& path,
                                const std::vector<Segment>& segments,
                                const std::optional<Path>& rejection, Span call_site) {
  // `id, post_id,`: every capture names a field, each followed by a comma.
  return expand_with_pattern(ident, path, segments, rejection, call_site,
                             [](Builder& b, const std::vector<Ident>& captures) {
                               for (const Ident& capture : captures) b.ident(capture).code(",");
                             });
}

}  // namespace zelk::typed_path
