// The initialisers of a struct extracted field by field:
// `$member: { ... },` per field, in declaration order.
#pragma once

#include <cstddef>

#include "errors/error.hpp"
#include "from_request/attr/from_request_field_attrs.hpp"
#include "from_request/trait.hpp"
#include "syntax/ast.hpp"
#include "tokens/optional.hpp"
#include "tokens/token.hpp"

namespace zelk {
class Builder;
}

namespace zelk::from_request {

// Writes the initialisers to `out`, or fails at the first field attribute
// error. Under FromRequest the last field alone is extracted from the whole
// request.
Status extract_fields(Builder& out, const Fields& fields, const Optional<Path>& rejection,
                      Trait trait, Span call_site);

// The field's name, or its index as an unsuffixed literal at the field's span.
void write_member(Builder& out, const Field& field, std::size_t index, Span call_site);
// `::std::convert::identity` at the builder's span, or `|$via(inner)| inner`
// at the via path's span, to unwrap the via extractor.
void write_into_inner(Builder& out, const attr_parsing::Slot<attr::kw::via, Path>& via,
                      Span call_site);

bool peel_option(const Type& ty);
bool peel_result_ok(const Type& ty);

}  // namespace zelk::from_request
