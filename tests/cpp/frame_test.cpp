// The expansion frame: input kinds per derive, error conversion and the
// hand-over of a successful output.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "harness.hpp"
#include "lexer/lexer.hpp"
#include "lib/frame.hpp"
#include "quote/builder.hpp"
#include "quote/compile_error.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk {
namespace {

using testing::expand_derive;

// The frame is driven at several levels: source text through `expand_derive`, token buffers
// through `expand_with`, ready results through `to_expansion`, and a throwing callback through
// `run_guarded`. A failure has to come back as `compile_error!` tokens with `ok` false. This
// lexing helper numbers spans from 100, away from the small numbers the tests use for call sites
// and errors, so a span tells where a token came from. `spans_of` lists the spans for comparison,
// because the printed text does not show them.
TokenBuffer lex_with_index_spans(std::string_view rust) {
  TokenBuffer b;
  Span next = 100;
  Status s = lex(
      rust, [&](std::uint32_t, std::uint32_t) { return next++; }, b);
  EXPECT_TRUE(s.ok()) << rust;
  return b;
}

// A group has two spans, and its closing one is listed right after its opening one, ahead of the
// tokens inside: `{ a }` gives open, close, `a`.
std::vector<Span> spans_of(const TokenBuffer& b) {
  std::vector<Span> out;
  for (const Token& t : b.tokens) {
    out.push_back(t.span);
    if (t.kind == TokenKind::Group) out.push_back(t.close_span);
  }
  return out;
}

TEST(Frame, StructDerivesRejectOtherItemsAtTheirKeyword) {
  // The range covers the keyword and nothing before it: after `pub ` the word `union` starts at
  // column 5, after `pub(crate) ` at column 12.
  const std::pair<const char*, const char*> cases[] = {
      {"#[derive(FromRef)]\nenum E { A, B }", "2:1-2:5"},
      {"#[derive(FromRef)]\npub union U { a: u8 }", "2:5-2:10"},
      {"#[derive(TypedPath)]\n#[typed_path(\"/a\")]\nenum E { A }", "3:1-3:5"},
      {"#[derive(TypedPath)]\n#[typed_path(\"/a\")]\npub(crate) union U { a: u8 }", "3:12-3:17"},
  };
  for (const auto& [source, at] : cases) {
    auto e = expand_derive(source);
    EXPECT_FALSE(e.ok) << source;
    ASSERT_EQ(e.errors.size(), 1u) << source;
    EXPECT_EQ(e.errors[0].message, "expected `struct`") << source;
    EXPECT_EQ(e.errors[0].at, at) << source;
  }
}

TEST(Frame, ExtractorDerivesTakeAnyItem) {
  // The union reaches the extractor's own driver, which names both kinds.
  for (const char* d : {"FromRequest", "FromRequestParts"}) {
    auto e = expand_derive(std::string("#[derive(") + d + ")]\nunion U { a: u8 }");
    EXPECT_FALSE(e.ok) << d;
    ASSERT_EQ(e.errors.size(), 1u) << d;
    EXPECT_EQ(e.errors[0].message, "expected `struct` or `enum`") << d;
    // Here the range is the whole item, 17 characters from column 1, and not the keyword as for
    // the struct derives.
    EXPECT_EQ(e.errors[0].at, "2:1-2:18") << d;
  }
}

// An error spanning several tokens: the path and `!` at the first token,
// the braces and the literal at the last.
TEST(Frame, ErrorSpanningSeveralTokens) {
  auto e = expand_derive("#[derive(FromRef)]\nstruct S<'a, T> { a: &'a T }");
  ASSERT_FALSE(e.ok);
  // `::` counts as two tokens, and a group shows as its opening delimiter followed by its content,
  // so the literal comes last.
  const std::vector<std::string> expected = {
      ":@<", ":@<", "core@<",
      ":@<", ":@<", "compile_error@<",
      "!@<", "{@>", "\"`#[derive(FromRef)]` doesn't support generics\"@>"};
  EXPECT_EQ(e.token_spans(), expected);
  ASSERT_EQ(e.errors.size(), 1u);
  EXPECT_EQ(e.errors[0].at, "2:9-2:16");
}

TEST(Frame, EachMessageBecomesOneInvocation) {
  // Two messages with different spans, the first with quotes that must be escaped in the literal.
  Error err = Error::spanning(3, 4, "first \"quoted\"");
  err.combine(Error::at(7, "second"));
  Expansion x = to_expansion(Result<TokenBuffer>(err));
  EXPECT_FALSE(x.ok);
  EXPECT_EQ(to_string(x.tokens),
            to_string(lex_with_index_spans("::core::compile_error! { \"first \\\"quoted\\\"\" } "
                                           "::core::compile_error! { \"second\" }")));
  std::vector<Span> spans;
  for (const Token& t : x.tokens.tokens) spans.push_back(t.span);
  // An invocation has nine tokens. In the first, seven take the start span 3, and the brace and
  // the literal take the end span 4. The second message has a single span, so 7 appears nine
  // times.
  EXPECT_EQ(spans, (std::vector<Span>{3, 3, 3, 3, 3, 3, 3, 4, 4, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
  // Token 7 is the first brace. The loop above reads opening spans only, so its closing span is
  // checked here.
  EXPECT_EQ(x.tokens.tokens[7].close_span, 4u);
}

// A broken template of ours throws inside the expander; the frame answers
// with one compile error at the call site, and nothing escapes to the host.
TEST(Frame, ABrokenTemplateBecomesAnInternalErrorAtTheCallSite) {
  struct Case {
    const char* name;
    void (*write)(Builder&);
    const char* message;
  };
  const Case cases[] = {
      {"does not lex", [](Builder& b) { b.code("impl X { \"oops"); },
       "internal error in zelk_macros: a code template does not lex"},
      {"closes too much", [](Builder& b) { b.code("a").close(); },
       "internal error in zelk_macros: a code template closes a group it did not open"},
  };
  for (const auto& c : cases) {
    // The builder works at span 5 and the guard gets 9 as the call site. An error at 9 therefore
    // takes its place from the guard, not from the builder.
    Expansion x = run_guarded(
        [&]() -> Result<TokenBuffer> {
          Builder b(5);
          c.write(b);
          return std::move(b).finish();
        },
        9);
    EXPECT_FALSE(x.ok) << c.name;
    Error expected = Error::at(9, c.message);
    EXPECT_EQ(to_string(x.tokens), to_string(to_compile_errors(expected))) << c.name;
    EXPECT_EQ(spans_of(x.tokens), spans_of(to_compile_errors(expected))) << c.name;
  }
}

TEST(Frame, ASuccessfulOutputIsHandedOverWhole) {
  const TokenBuffer produced = lex_with_index_spans("impl A for B { fn f() -> u8 { 1 } }");
  // The result gets a copy, so `produced` remains to compare with after the move.
  Result<TokenBuffer> result(produced);
  // The address has to be taken before the result is moved from.
  const char* arena = result->text.data();
  Expansion x = to_expansion(std::move(result));
  EXPECT_TRUE(x.ok);
  EXPECT_TRUE(tokens_equal(x.tokens, 0, x.tokens.size(), produced, 0, produced.size()));
  EXPECT_EQ(spans_of(x.tokens), spans_of(produced));
  // Moved, not copied: the text arena is the expander's own.
  EXPECT_EQ(x.tokens.text.data(), arena);
  // An empty output is a success too (a struct without fields).
  Expansion empty = to_expansion(Result<TokenBuffer>(TokenBuffer{}));
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.tokens.size(), 0u);
}

TEST(Frame, MalformedInputBecomesACompileErrorAtTheInput) {
  const Macro derives[] = {Macro::FromRequest, Macro::FromRequestParts, Macro::TypedPath,
                           Macro::FromRef};
  // These inputs lex without error, so the failure has to come from a later step. They are nothing
  // at all, a struct cut short, a field without a type, two items, and an item of the wrong kind.
  const char* inputs[] = {"", "struct", "struct S { a: }", "struct S; struct T;", "fn f() {}"};
  for (Macro m : derives) {
    for (const char* input : inputs) {
      auto buf = std::make_shared<TokenBuffer>(lex_with_index_spans(input));
      Expansion x = expand_with(m, *buf, 42);
      EXPECT_FALSE(x.ok) << input;
      EXPECT_GT(x.tokens.size(), 0u) << input;
    }
    // With nothing to read, the parser's error sits at the call site.
    Expansion x = expand_with(m, TokenBuffer{}, 42);
    // Guards the reads of the first and last token, which carry the start and the end of the
    // error's span.
    ASSERT_GT(x.tokens.size(), 0u);
    EXPECT_EQ(x.tokens.tokens[0].span, 42u);
    EXPECT_EQ(x.tokens.tokens.back().span, 42u);
  }
}

TEST(Frame, AttributeMacrosNamedAsDerivesFailCleanly) {
  auto buf = std::make_shared<TokenBuffer>(lex_with_index_spans("struct S;"));
  // The tokens of the input have spans from 100 up, so 9 can only be the call site.
  for (Macro m : {Macro::DebugHandler, Macro::DebugMiddleware}) {
    Expansion x = expand_with(m, *buf, 9);
    EXPECT_FALSE(x.ok);
    ASSERT_GT(x.tokens.size(), 0u);
    EXPECT_EQ(x.tokens.tokens[0].span, 9u);
  }
}

}  // namespace
}  // namespace zelk
