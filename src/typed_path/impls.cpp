#include "typed_path/impls.hpp"

#include <cstddef>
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
                        const std::vector<Ident>& captures, const std::vector<Ident>& bindings,
                        std::string_view formatter, Span call_site) {
  out.span(path.span)
      .code("#[automatically_derived] impl ::std::fmt::Display for ")
      .ident(ident)
      .braces([&](Builder& b) {
        b.code("#[allow(clippy::unnecessary_to_owned)] fn fmt(&self, ")
            .ident(formatter)
            .code(": &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result")
            .braces([&](Builder& b) {
              b.code("let Self").braces([&](Builder& b) { b.tokens(pattern); }).code("= self;");
              b.code("::std::write!").parens([&](Builder& b) {
                b.ident(formatter).code(",");
                b.span(call_site).lit_str(format_str).span(path.span).code(",");
                for (std::size_t i = 0; i < captures.size(); ++i) {
                  if (i != 0) b.code(",");
                  b.ident(captures[i])
                      .code(" = ::zelk_extra::__private::utf8_percent_encode")
                      .parens([&](Builder& b) {
                        b.code("& ::std::string::ToString::to_string")
                            .parens([&](Builder& b) { b.ident(bindings[i]); })
                            .code(", ::zelk_extra::__private::PATH_SEGMENT,");
                      });
                }
              });
            });
      });
}

void write_path_extractor_impl(Builder& out, const Ident& ident,
                               const std::optional<Path>& rejection, std::string_view state,
                               Span call_site) {
  Builder body(call_site);
  body.code("::zelk::extract::Path::from_request_parts(parts, state).await")
      .code(".map(|path| path.0)")
      .tokens(map_err_rejection(rejection, state, call_site));
  write_from_request_parts_impl(out, ident, rejection_assoc_type(rejection, state, call_site),
                                state, "state", body.buffer(), call_site);
}

void write_from_request_parts_impl(Builder& out, const Ident& ident,
                                   const TokenBuffer& rejection_type, std::string_view state,
                                   std::string_view state_param, const TokenBuffer& body,
                                   Span call_site) {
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
        b.code("type Rejection = ").tokens(rejection_type).code(";");
        b.code("async fn from_request_parts").parens([&](Builder& b) {
          b.code("parts: &mut ::zelk::http::request::Parts, ")
              .ident(state_param)
              .code(": &")
              .ident(state)
              .code(",");
        });
        b.code(" -> ::std::result::Result<Self, Self::Rejection>").braces([&](Builder& b) {
          b.tokens(body);
        });
      });
}

}  // namespace zelk::typed_path
