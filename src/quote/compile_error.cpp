/*
 * Writes errors as tokens through one builder per message; span(m.end) has to come before
 * braces(), since a group takes its span when it opens.
 */
#include "quote/compile_error.hpp"

#include "quote/builder.hpp"

namespace zelk {

void append_compile_errors(TokenBuffer& out, const Error& error) {
  for (const ErrorMessage& m : error.messages()) {
    Builder b(out, m.start);
    b.code("::core::compile_error!").span(m.end).braces([&](Builder& body) {
      body.lit_str(m.message);
    });
  }
}

TokenBuffer to_compile_errors(const Error& error) {
  TokenBuffer out;
  append_compile_errors(out, error);
  return out;
}

}  // namespace zelk
