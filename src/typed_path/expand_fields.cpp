/*
 * Writes the Rust code for a typed path as three implementations: the path constant, `Display` and
 * extraction from a request. Named and tuple structs first build a destructuring pattern from
 * their captures, then share expand_with_pattern, which passes that pattern to the `Display`
 * writer. Unit structs have nothing to destructure, so they parse their template here, refuse
 * captures and write a `Display` of fixed text and an extractor that compares paths. Captures and
 * names.bindings run in parallel, matched by index in template order.
 */
#include "typed_path/expand_fields.hpp"

#include <cstddef>
#include <string>
#include <utility>

#include "quote/builder.hpp"
#include "syntax/parse.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"
#include "typed_path/impls.hpp"

namespace zelk::typed_path {

namespace {

// An outer attribute applies to the item after it, so this must be called directly before each
// implementation is written, once per implementation.
void allow_deprecated(Builder& out, bool deprecated, Span call_site) {
  if (deprecated) out.span(call_site).code("#[allow(deprecated)]");
}

// What named-field and tuple typed paths share: the three implementations,
// differing only in `pattern`, the contents of the braces after `let Self`.
TokenBuffer expand_with_pattern(const Ident& ident, const LitStr& path,
                                const Vec<Segment>& segments, const Vec<Ident>& captures,
                                const TokenBuffer& pattern, const Optional<Path>& rejection,
                                const GeneratedNames& names, Deprecated deprecated,
                                Span call_site) {
  // Placeholders carry the capture's name, not its binding: `/:None` gives `/{None}`, and
  // write_display_impl then passes `None = ...` with the value read from `capture0`.
  const std::string format_str = format_str_from_path(segments);
  Builder out(call_site);
  allow_deprecated(out, deprecated.item, call_site);
  write_typed_path_impl(out, ident, path);
  // Only the `Display` implementation reads the fields.
  allow_deprecated(out, deprecated.item || deprecated.field, call_site);
  write_display_impl(out, ident, path, pattern, format_str, captures, names.bindings,
                     names.formatter, call_site);
  allow_deprecated(out, deprecated.item, call_site);
  write_path_extractor_impl(out, ident, rejection, names.state, call_site);
  return std::move(out).finish();
}

}  // namespace

TokenBuffer expand_named_fields(const Ident& ident, const LitStr& path,
                                const Vec<Segment>& segments, const Optional<Path>& rejection,
                                const GeneratedNames& names, Deprecated deprecated,
                                Span call_site) {
  // The names are not compared with the struct's fields here; the Rust compiler rejects the
  // pattern if a capture has no field of that name.
  const Vec<Ident> captures = captures_from_path(segments);
  // `id, post_id,`: every capture names a field, each followed by a comma;
  // `None: capture0,` where the field is bound under another name.
  Builder pattern(path.span);
  // names.bindings is indexed without a check, so it must hold an entry for each capture, in the
  // same order.
  for (std::size_t i = 0; i < captures.size(); ++i) {
    pattern.ident(captures[i]);
    // Comparing the names is enough: generated_names clears `raw` only where it also replaces the
    // name. An unchanged capture uses the shorthand, so `:type` is written as `r#type,`.
    if (names.bindings[i].name != captures[i].name) pattern.code(":").ident(names.bindings[i]);
    pattern.code(",");
  }
  return expand_with_pattern(ident, path, segments, captures, pattern.buffer(), rejection, names,
                             deprecated, call_site);
}

Result<TokenBuffer> expand_unnamed_fields(const Fields& fields, const Ident& ident,
                                          const LitStr& path, const Vec<Segment>& segments,
                                          const Optional<Path>& rejection,
                                          const GeneratedNames& names, Deprecated deprecated,
                                          Span call_site) {
  std::size_t num_captures = 0;
  for (const Segment& segment : segments) num_captures += segment.is_capture() ? 1 : 0;
  const std::size_t num_fields = fields.fields.size();
  // This has to hold before the pattern is built, since tuple fields are matched by position
  // alone. `/a/:x` on a struct of two fields reports "Path has 1 capture but struct has 2 fields".
  if (num_captures != num_fields) {
    return error_spanning(fields.range, call_site,
                          join({"Mismatch in number of captures and fields. Path has ",
                                simple_pluralize(num_captures, "capture"), " but struct has ",
                                simple_pluralize(num_fields, "field")}));
  }

  const Vec<Ident> captures = captures_from_path(segments);
  // `0: id, 1: team,`: tuple fields by their numeric names.
  Builder pattern(path.span);
  // The index serves both as the tuple field's name and as the position of its capture. The
  // binding is always spelled out, as a number cannot be a shorthand: `/:None` gives `0:
  // capture0,`.
  for (std::size_t i = 0; i < captures.size(); ++i) {
    pattern.lit_unsuffixed(i, call_site).code(":").ident(names.bindings[i]).code(",");
  }
  return expand_with_pattern(ident, path, segments, captures, pattern.buffer(), rejection, names,
                             deprecated, call_site);
}

// A unit struct has no fields that could be deprecated, so a single flag serves all three
// implementations.
Result<TokenBuffer> expand_unit_fields(const Ident& ident, const LitStr& path,
                                       const Optional<Path>& rejection, const GeneratedNames& names,
                                       bool deprecated, Span call_site) {
  Vec<Segment> segments;
  // An empty template, or one without a leading `/`, ends here with the error from parse_path,
  // before anything is written.
  ZELK_TRY(parse_path(path, segments));
  for (const Segment& segment : segments) {
    if (segment.is_capture()) {
      return Error::at(segment.span, "Typed paths for unit structs cannot contain captures");
    }
  }
  // The literal is its own format string unless a brace would make it a
  // placeholder; then it is printed as an argument, value unchanged.
  const bool has_brace = path.value.find_first_of("{}") != std::string::npos;

  Builder out(call_site);
  allow_deprecated(out, deprecated, call_site);
  write_typed_path_impl(out, ident, path);

  allow_deprecated(out, deprecated, call_site);
  out.span(path.span)
      .code("#[automatically_derived] impl ::std::fmt::Display for ")
      .ident(ident)
      .code("{ fn fmt(&self, ")
      .ident(names.formatter)
      .code(": &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result { ::std::write!(")
      .ident(names.formatter)
      .code(",");
  // `/a{b` is written as `write!(f, "{}", "/a{b")`, and `/a` simply as `write!(f, "/a")`.
  if (has_brace) out.lit_str("{}").code(",");
  out.tokens(path).code(") } }");

  allow_deprecated(out, deprecated, call_site);
  // The body compares paths and does not read the state, hence the leading underscore, which keeps
  // Rust's unused-variable lint quiet.
  write_from_request_parts_impl(
      out, ident, names.state, "_state", call_site,
      [&](Builder& b) {
        // This type must agree with the value the body puts in `Err` below; both depend on whether
        // a rejection was given.
        if (rejection) {
          b.tokens(*rejection);
        } else {
          b.code("::zelk::http::StatusCode");
        }
      },
      [&](Builder& b) {
        b.code(
            "if parts.uri.path() == <Self as ::zelk_extra::routing::TypedPath>::PATH { "
            "::std::result::Result::Ok(Self) } else { ::std::result::Result::Err(");
        // The user's rejection is created through `Default`, so it must implement that trait, and
        // it receives no detail about the request.
        if (rejection) {
          b.code("<").tokens(*rejection).code(" as ::std::default::Default>::default()");
        } else {
          b.code("::zelk::http::StatusCode::NOT_FOUND");
        }
        b.code(") }");
      });
  return std::move(out).finish();
}

}  // namespace zelk::typed_path
