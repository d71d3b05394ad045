#include "debug_handler/check_items.hpp"

#include "quote/builder.hpp"
#include "syntax/fresh_names.hpp"

namespace zelk::debug_handler {
namespace {

void write_state(Builder& b, const Type* state) {
  if (state) {
    b.tokens(*state);
  } else {
    b.code("()");
  }
}

// `handler(value(), value())`, the name at `first`, the rest at `last`: the
// call then spans the tokens from `first` to `last`.
void write_call(Builder& b, const HandlerSignature& sig, const CheckNames& names, Span first,
                Span last) {
  b.ident(Ident{sig.ident.name, sig.ident.raw, first}).span(last).parens([&](Builder& args) {
    args.separated(sig.params, ",",
                   [&](Builder& a, const HandlerParam&) { a.ident(names.value).code("()"); });
  });
}

}  // namespace

CheckNames check_names(const TokenBuffer& input) {
  Item all;
  all.range = TokenRange(&input, 0, input.size());
  FreshNames fresh(all);
  CheckNames n;
  n.parts_extractor = fresh.fresh("parts_extractor");
  n.request_extractor = fresh.fresh("request_extractor");
  n.response = fresh.fresh("response");
  n.response_output = fresh.fresh("response_output");
  n.send_future = fresh.fresh("send_future");
  n.value = fresh.fresh("value");
  n.t = fresh.fresh("T");
  n.m = fresh.fresh("M");
  n.f = fresh.fresh("F");
  return n;
}

void write_check_items(TokenBuffer& out, const HandlerSignature& sig, const Type* state,
                       const CheckNames& names, Span call_site) {
  const std::size_t count = sig.params.size();
  const bool output_named = sig.output && !mentions_impl(*sig.output);
  Builder b(out, call_site);
  b.code("const _: () =").braces([&](Builder& block) {
    if (count > 1) {
      block.code("fn ").ident(names.parts_extractor).code("<").ident(names.t);
      block.code(": ::zelk::extract::FromRequestParts<");
      write_state(block, state);
      block.code(">>() {}");
    }
    if (count > 0) {
      block.code("fn ").ident(names.request_extractor).code("<").ident(names.m).code(",");
      block.ident(names.t).code(": ::zelk::extract::FromRequest<");
      write_state(block, state);
      block.code(",").ident(names.m).code(">>() {}");
    }
    if (output_named) {
      block.code("fn ").ident(names.response).code("<").ident(names.t);
      block.code(": ::zelk::response::IntoResponse>() {}");
    } else if (sig.output) {
      block.code("fn ").ident(names.response_output).code("<").ident(names.f);
      block.code(": ::std::future::Future<Output = ").ident(names.t).code(">,").ident(names.t);
      block.code(": ::zelk::response::IntoResponse>(_: ").ident(names.f).code(") {}");
    }
    block.code("fn ").ident(names.send_future).code("<").ident(names.f);
    block.code(": ::std::marker::Send>(_: ").ident(names.f).code(") {}");
    if (count > 0) {
      block.code("fn ").ident(names.value).code("<").ident(names.t).code(">() -> ");
      block.ident(names.t).code("{ ::std::unimplemented!() }");
    }
    block.code("let _ = ||").braces([&](Builder& body) {
      // Each statement at the span of the tokens it checks: rustc reports
      // an unmet bound at the type given in the turbofish.
      for (std::size_t i = 0; i < count; ++i) {
        const Type& ty = *sig.params[i].ty;
        body.span(ty.range.first_span(call_site));
        if (i + 1 < count) {
          body.ident(names.parts_extractor).code("::<").tokens(ty).code(">();");
        } else {
          body.ident(names.request_extractor).code("::<_,").tokens(ty).code(">();");
        }
      }
      if (output_named) {
        body.span(sig.output->range.first_span(call_site));
        body.ident(names.response).code("::<").tokens(*sig.output).code(">();");
      } else if (sig.output) {
        const Span first = sig.output->range.first_span(call_site);
        const Span last = sig.output->range.last_span(call_site);
        body.span(first).ident(names.response_output).span(last).parens([&](Builder& arg) {
          write_call(arg, sig, names, first, last);
        });
        body.code(";");
      }
      body.span(sig.ident.span).ident(names.send_future).parens([&](Builder& arg) {
        write_call(arg, sig, names, sig.ident.span, sig.ident.span);
      });
      body.code(";");
    });
    block.span(call_site).code(";");
  });
  b.code(";");
}

}  // namespace zelk::debug_handler
