// The writers of the typed-path output, one per struct shape.
#pragma once

#include "errors/error.hpp"
#include "syntax/ast.hpp"
#include "tokens/optional.hpp"
#include "tokens/token.hpp"
#include "tokens/vec.hpp"
#include "typed_path/generated_names.hpp"
#include "typed_path/path_template.hpp"

namespace zelk::typed_path {

// `names` are those of generated_names for the item and its captures.

// Where the item carries `#[deprecated]`: naming the struct, or one of its
// fields, would warn in the user's crate, so the implementations that do
// allow it. Nothing is written for an item without any.
struct Deprecated {
  bool item = false;   // the struct itself
  bool field = false;  // one of its fields
};

// Struct with named fields: each capture binds the field of its name.
TokenBuffer expand_named_fields(const Ident& ident, const LitStr& path,
                                const Vec<Segment>& segments, const Optional<Path>& rejection,
                                const GeneratedNames& names, Deprecated deprecated, Span call_site);

// Tuple struct: captures bind the fields by position, so their numbers must
// agree.
Result<TokenBuffer> expand_unnamed_fields(const Fields& fields, const Ident& ident,
                                          const LitStr& path, const Vec<Segment>& segments,
                                          const Optional<Path>& rejection,
                                          const GeneratedNames& names, Deprecated deprecated,
                                          Span call_site);

// Unit struct: the template is fixed text and must match the request path
// exactly. Parses the template itself.
Result<TokenBuffer> expand_unit_fields(const Ident& ident, const LitStr& path,
                                       const Optional<Path>& rejection, const GeneratedNames& names,
                                       bool deprecated, Span call_site);

}  // namespace zelk::typed_path
