/*
 * Writes the trait implementations as Rust tokens into a builder supplied by the caller.
 * write_from_request_parts_impl holds the extractor's frame and takes the rejection type and the
 * method body as callbacks; write_path_extractor_impl fills it with a call to the path extractor.
 * The code text is split around the inserted names, so a brace or parenthesis opened in one piece
 * is closed in a later one, and the pieces must stay in order.
 */
#include "typed_path/impls.hpp"

#include <cstddef>
#include <utility>

#include "quote/builder.hpp"
#include "tokens/optional.hpp"
#include "tokens/vec.hpp"
#include "typed_path/rejection.hpp"

namespace zelk::typed_path {

// The writers open and close groups in template text: the same tokens as
// builder groups, for fewer calls.

void write_typed_path_impl(Builder& out, const Ident& ident, const LitStr& path) {
  out.span(path.span)
      .code("#[automatically_derived] impl ::zelk_extra::routing::TypedPath for ")
      .ident(ident)
      .code("{ const PATH: &'static str = ")
      .tokens(path)
      .code("; }");
}

void write_display_impl(Builder& out, const Ident& ident, const LitStr& path,
                        const TokenBuffer& pattern, std::string_view format_str,
                        const Vec<Ident>& captures, const Vec<Ident>& bindings,
                        std::string_view formatter, Span call_site) {
  // `self` is a reference here, so the pattern binds each field by reference and moves nothing out
  // of the struct.
  out.span(path.span)
      .code("#[automatically_derived] impl ::std::fmt::Display for ")
      .ident(ident)
      .code("{ #[allow(clippy::unnecessary_to_owned)] fn fmt(&self, ")
      .ident(formatter)
      .code(": &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result { let Self {")
      .tokens(pattern)
      .code("} = self; ::std::write!(")
      .ident(formatter)
      .code(",");
  // The span switches to the call site for the format string alone and then back. Without
  // captures, the comma is a trailing one, which `write!` accepts.
  out.span(call_site).lit_str(format_str).span(path.span).code(",");
  // For the capture `id` this writes `id = ...utf8_percent_encode(&...to_string(id), ...)`. The
  // name on the left must match the placeholder in format_str; the value on the right comes from
  // the binding at the same index.
  for (std::size_t i = 0; i < captures.size(); ++i) {
    out.ident(captures[i])
        .code(
            " = ::zelk_extra::__private::utf8_percent_encode(& ::std::string::ToString::to_string(")
        .ident(bindings[i])
        .code(i + 1 < captures.size() ? CodeText("), ::zelk_extra::__private::PATH_SEGMENT,),")
                                      : CodeText("), ::zelk_extra::__private::PATH_SEGMENT,)"));
  }
  // Closes the `write!` call, the method and the implementation, in that order.
  out.code(") } }");
}

void write_path_extractor_impl(Builder& out, const Ident& ident, const Optional<Path>& rejection,
                               std::string_view state, Span call_site) {
  write_from_request_parts_impl(
      out, ident, state, "state", call_site,
      [&](Builder& b) { write_rejection_assoc_type(b, rejection, state); },
      [&](Builder& b) {
        // The extractor yields a `Path` wrapper, and `path.0` takes the struct out of it. No
        // semicolon follows, so whatever write_map_err_rejection adds continues this expression.
        b.code("::zelk::extract::Path::from_request_parts(parts, state).await.map(|path| path.0)");
        write_map_err_rejection(b, rejection, state);
      });
}

void write_from_request_parts_impl(Builder& out, const Ident& ident, std::string_view state,
                                   std::string_view state_param, Span call_site,
                                   FunctionRef<void(Builder&)> rejection,
                                   FunctionRef<void(Builder&)> body) {
  out.span(call_site)
      .code("#[::zelk::async_trait] #[automatically_derived] impl<")
      .ident(state)
      .code("> ::zelk::extract::FromRequestParts<")
      .ident(state)
      .code("> for ")
      .ident(ident)
      .code(" where ")
      .ident(state)
      .code(": ::std::marker::Send + ::std::marker::Sync,")
      .braces([&](Builder& b) {
        b.code("type Rejection = ");
        // The callback has to write exactly one type, as the text around it supplies the `=` and
        // the `;`.
        rejection(b);
        b.code("; async fn from_request_parts(parts: &mut ::zelk::http::request::Parts, ")
            .ident(state_param)
            .code(": &")
            .ident(state)
            .code(", ) -> ::std::result::Result<Self, Self::Rejection>")
            .braces(body);
      });
}

}  // namespace zelk::typed_path
