/*
 * Writes a `Display` implementation that destructures `self` with `pattern` and hands each
 * capture, percent-encoded, to `write!` as a named argument. The names in `captures` must match
 * the placeholders in `format_str`.
 */
#include "typed_path/impls.hpp"

namespace zelk::typed_path {

void write_display_impl(Builder& out, const Ident& ident, const LitStr& path,
                        const TokenBuffer& pattern, std::string_view format_str,
                        const std::vector<Ident>& captures, Span call_site) {
  out.span(path.span)
      .code("#[automatically_derived] impl ::std::fmt::Display for ")
      .ident(ident)
      .braces([&](Builder& b) {
        b.code("#[allow(clippy::unnecessary_to_owned)] ")
            .code("fn fmt(&self, f: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result")
            .braces([&](Builder& b) {
              b.code("let Self").braces([&](Builder& b) { b.tokens(pattern); }).code("= self;");
              b.code("write!").parens([&](Builder& b) {
                // Only the format string literal takes call_site; the path's span is back before
                // the comma. A capture `id` gives `write!(f, "/users/{id}", id = ...)`, and
                // without captures the trailing comma is still valid Rust.
                b.code("f,").span(call_site).lit_str(format_str).span(path.span).code(",");
                b.separated(captures, ",", [&](Builder& b, const Ident& capture) {
                  b.ident(capture)
                      .code(" = ::zelk_extra::__private::utf8_percent_encode")
                      .parens([&](Builder& b) {
                        b.code("&").ident(capture).code(
                            ".to_string(), ::zelk_extra::__private::PATH_SEGMENT,");
                      });
                });
              });
            });
      });
}

}  // namespace zelk::typed_path
