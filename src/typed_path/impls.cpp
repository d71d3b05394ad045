#include "typed_path/impls.hpp"

#include <utility>

#include "quote/builder.hpp"
#include "typed_path/rejection.hpp"

namespace zelk::typed_path {

void write_typed_path_impl(Builder& out, const Ident& ident, const LitStr& path) {
  out.span(path.span)
      .code("#[automatically_derived] impl ::zelk_extra::routing::TypedPath for ")
      .ident(ident)
      .braces([&](Builder& b) { b.code("const PATH: &'static str = ").tokens(path).code(";"); });
}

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

void write_path_extractor_impl(Builder& out, const Ident& ident,
                               const std::optional<Path>& rejection, Span call_site) {
  Builder body(call_site);
  body.code("::zelk::extract::Path::from_request_parts(parts, state).await")
      .code(".map(|path| path.0)")
      .tokens(map_err_rejection(rejection, call_site));
  write_from_request_parts_impl(out, ident, rejection_assoc_type(rejection, call_site), "state",
                                body.buffer(), call_site);
}

void write_from_request_parts_impl(Builder& out, const Ident& ident,
                                   const TokenBuffer& rejection_type, std::string_view state_param,
                                   const TokenBuffer& body, Span call_site) {
  out.span(call_site)
      .code("#[::zelk::async_trait] #[automatically_derived] ")
      .code("impl<S> ::zelk::extract::FromRequestParts<S> for ")
      .ident(ident)
      .code(" where S: Send + Sync,")
      .braces([&](Builder& b) {
        b.code("type Rejection = ").tokens(rejection_type).code(";");
        b.code("async fn from_request_parts").parens([&](Builder& b) {
          b.code("parts: &mut ::zelk::http::request::Parts, ").ident(state_param).code(": &S,");
        });
        b.code(" -> ::std::result::Result<Self, Self::Rejection>").braces([&](Builder& b) {
          b.tokens(body);
        });
      });
}

}  // namespace zelk::typed_path
