/*
 * Writes the three implementations for a struct without fields, whose path is fixed text. The
 * template is parsed first, so a malformed one or one with a capture returns an error before any
 * output exists. `Display` prints the literal, and the extractor compares the request path with
 * `PATH`.
 */
#include "typed_path/expand_unit_fields.hpp"

#include <vector>

#include "quote/builder.hpp"
#include "typed_path/impls.hpp"
#include "typed_path/parse_path.hpp"

namespace zelk::typed_path {

Result<TokenBuffer> expand_unit_fields(const Ident& ident, const LitStr& path,
                                       const std::optional<Path>& rejection, Span call_site) {
  ZELK_TRY_ASSIGN(const std::vector<Segment> segments, parse_path(path));
  for (const Segment& segment : segments) {
    if (segment.is_capture()) {
      return Error::at(segment.span, "Typed paths for unit structs cannot contain captures");
    }
  }
  // The literal is its own format string unless a brace would make it a
  // placeholder; then it is printed as an argument, value unchanged.
  const bool has_brace = path.value.find_first_of("{}") != std::string::npos;

  Builder out(call_site);
  write_typed_path_impl(out, ident, path);

  // The span moves to the path literal for this implementation, so compiler messages about its
  // template tokens point there.
  out.span(path.span)
      .code("#[automatically_derived] impl ::std::fmt::Display for ")
      .ident(ident)
      .braces([&](Builder& b) {
        b.code("fn fmt(&self, f: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result")
            .braces([&](Builder& b) {
              b.code("write!").parens([&](Builder& b) {
                b.code("f,");
                // For `/a{b` the macro receives `f, "{}", "/a{b"`; for `/a` it receives `f, "/a"`.
                if (has_brace) b.lit_str("{}").code(",");
                b.tokens(path);
              });
            });
      });

  // The writer takes the associated type as finished tokens, so it is built in a buffer of its
  // own. It must match the type of the value placed in `Err` below.
  Builder rejection_type(call_site);
  if (rejection) {
    rejection_type.tokens(*rejection);
  } else {
    rejection_type.code("::zelk::http::StatusCode");
  }
  write_from_request_parts_impl(
      out, ident, rejection_type.buffer(), "_state", call_site, [&](Builder& b) {
        // The comparison is plain string equality, so `/a/` does not match the template `/a`.
        b.code("if parts.uri.path() == <Self as ::zelk_extra::routing::TypedPath>::PATH")
            .braces([](Builder& b) { b.code("Ok(Self)"); })
            .code("else")
            .braces([&](Builder& b) {
              b.code("Err").parens([&](Builder& b) {
                if (rejection) {
                  b.code("<").tokens(*rejection).code(" as ::std::default::Default>::default()");
                } else {
                  b.code("::zelk::http::StatusCode::NOT_FOUND");
                }
              });
            });
      });
  return std::move(out).finish();
}

}  // namespace zelk::typed_path
