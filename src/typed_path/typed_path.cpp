/*
 * Expands a struct into its typed path code: it refuses generics, merges the `typed_path`
 * attributes, then picks a writer by the kind of fields. The steps run in order and the first
 * failure returns.
 */
#include "typed_path/typed_path.hpp"

#include <utility>

#include "attr_parsing/attr_parsing.hpp"
#include "syntax/parse.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"
#include "typed_path/attrs.hpp"
#include "typed_path/expand_fields.hpp"
#include "typed_path/generated_names.hpp"
#include "typed_path/path_template.hpp"

namespace zelk::typed_path {

Result<TokenBuffer> expand(const Item& item, Span call_site) {
  const Generics& generics = item.generics;
  if (!generics.params.empty() || generics.where_clause) {
    // A where clause can stand without parameters, as in `struct S where u8: Copy;`. There is no
    // parameter range to point at then, so an empty one goes along with call_site.
    const TokenRange none;
    return error_spanning(generics.params.empty() ? none : generics.params_range, call_site,
                          "`#[derive(TypedPath)]` doesn't support generics");
  }

  Attrs attrs;
  ZELK_TRY(attr_parsing::parse_attrs("typed_path", item.attrs, attrs));
  for (const Field& field : item.fields.fields) {
    for (const Attribute& attr : field.attrs) {
      if (attr_parsing::is_attribute_named(attr, "typed_path")) {
        return error_spanning(attr.range, call_site, "`#[typed_path(...)]` goes on the struct");
      }
    }
  }
  if (!attrs.path) return Error::at(call_site, "Missing path: `#[typed_path(\"/foo/bar\")]`");
  const LitStr& path = *attrs.path;
  const Optional<Path> rejection = attr_parsing::second(std::move(attrs.rejection));
  Deprecated deprecated;
  deprecated.item = is_deprecated(item.attrs);
  for (const Field& field : item.fields.fields) deprecated.field |= is_deprecated(field.attrs);

  // A unit struct has no fields to bind, so its path goes on uncut and generated_names gets no
  // captures.
  if (item.fields.kind == FieldsKind::Unit) {
    return expand_unit_fields(item.ident, path, rejection, generated_names(item, {}),
                              deprecated.item, call_site);
  }
  Vec<Segment> segments;
  ZELK_TRY(parse_path(path, segments));
  // Must come before captures_from_path, which relies on names that passed this check.
  ZELK_TRY(check_capture_names(segments));
  const GeneratedNames names = generated_names(item, captures_from_path(segments));
  if (item.fields.kind == FieldsKind::Named) {
    return expand_named_fields(item.ident, path, segments, rejection, names, deprecated, call_site);
  }
  return expand_unnamed_fields(item.fields, item.ident, path, segments, rejection, names,
                               deprecated, call_site);
}

}  // namespace zelk::typed_path
