// The tool's laid-out code must be the generated code: lexing what it prints
// gives back the same tokens, and no joint pair (`::`, `->`, `>>`, `'a`) is
// pulled apart by the layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fuzz/checks.hpp"
#include "harness.hpp"
#include "lexer/lexer.hpp"
#include "tokens/token.hpp"
#include "zelk-expand/pretty.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk {
namespace {

TokenBuffer relex(const std::string& text) {
  TokenBuffer out;
  const Status st = lex(
      text, [](std::uint32_t, std::uint32_t) { return Span(0); }, out);
  EXPECT_TRUE(st.ok()) << "printed code does not lex:\n" << text;
  return out;
}

// Index of the first joint punct of `a` whose counterpart in `b` is alone
// although another punct follows it; -1 when there is none.
long first_split_pair(const TokenBuffer& a, const TokenBuffer& b) {
  for (std::uint32_t i = 0; i + 1 < a.size(); ++i) {
    const Token& t = a.tokens[i];
    if (t.kind != TokenKind::Punct || t.spacing != Spacing::Joint) continue;
    if (a.tokens[i + 1].kind != TokenKind::Punct) continue;
    if (b.tokens[i].spacing != Spacing::Joint) return static_cast<long>(i);
  }
  return -1;
}

TEST(ZelkExpandLayout, PrintedCodeLexesBackToTheGeneratedTokens) {
  const char* const inputs[] = {
      "#[derive(FromRef)] struct App { pool: Pool, name: &'static str, #[from_ref(skip)] s: S }",
      "#[derive(FromRef)] struct App(Pool, &'static str);",
      "#[derive(FromRequest)] #[from_request(rejection(errors::R))] struct P { a: Option<A>, "
      "b: Result<B, E>, #[from_request(via(::x::Json))] c: Vec<Vec<u8>> }",
      "#[derive(FromRequestParts)] struct P(A, State<app::AppState>);",
      "#[derive(FromRequest)] struct P { a: State<A>, b: State<B> }",
      "#[derive(FromRequest)] #[from_request(via(Json), rejection(R))] struct P<T>(T);",
      "#[derive(FromRequest)] #[from_request(via(State))] struct AppState;",
      "#[derive(FromRequestParts)] #[from_request(via(Json), rejection(R<'a>))] enum E { A }",
      "#[derive(TypedPath)] #[typed_path(\"/users/:id/files/*rest\", rejection(R))] "
      "struct P { id: u32, rest: String }",
      "#[derive(TypedPath)] #[typed_path(\"/a{b}/:type\")] struct P(String);",
      "#[derive(TypedPath)] #[typed_path(r#\"/x{\"#)] struct P;",
      "#[derive(TypedPath)] #[typed_path(\"/health\", rejection(NotFound))] struct Health;",
      "#[derive(FromRef)] enum E { A }",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    const testing::Expanded e = testing::expand_derive(input);
    ASSERT_FALSE(e.tokens.tokens.empty());
    const std::string printed = expand_tool::pretty_print(e.tokens);
    const TokenBuffer back = relex(printed);
    EXPECT_TRUE(tokens_equal(e.tokens, 0, e.tokens.size(), back, 0, back.size())) << printed;
    if (back.size() == e.tokens.size()) {
      const long split = first_split_pair(e.tokens, back);
      EXPECT_EQ(split, -1) << "joint pair split at token " << split << " in:\n" << printed;
    }
  }
}

// A punctuation that ends a group is printed with what follows the group in
// view: `m!(1 .) as usize` must not come out as `m!(1.) as usize`, where
// `1.` is a float. Every punctuation that can end a group, after a literal,
// an identifier and a lifetime, in each kind of group, with a name, a `.`
// and a `..` after the group.
TEST(ZelkExpandLayout, PunctuationEndingAGroupStaysApartFromWhatPrecedesIt) {
  const char* const before[] = {"1", "1_0", "1.", "0x1", "\"s\"", "'c'", "x", "r#x", "'a"};
  const char* const puncts[] = {"=",   "<",   ">",  "!",  "~",  "+",  "-",  "*",  "/",  "%", "^",
                                "&",   "|",   "@",  ".",  ",",  ";",  ":",  "#",  "$",  "?", "..",
                                "..=", "...", "::", "->", "=>", "==", "<=", ">>", "&&", "||"};
  const char* const groups[][2] = {{"(", ")"}, {"[", "]"}, {"{", "}"}};
  const char* const after[] = {" as usize", ".x", "..y"};
  for (const char* b : before) {
    for (const char* p : puncts) {
      for (const auto& g : groups) {
        for (const char* a : after) {
          const std::string source = std::string("m!") + g[0] + b + " " + p + g[1] + a;
          TokenBuffer tokens;
          ASSERT_TRUE(lex(
                          source, [](std::uint32_t, std::uint32_t) { return Span(0); }, tokens)
                          .ok())
              << source;
          const std::string printed = expand_tool::pretty_print(tokens);
          EXPECT_EQ(fuzz::round_trip_difference(tokens, printed), "")
              << source << "\nprinted: " << printed;
        }
      }
    }
  }
}

TEST(ZelkExpandLayout, IntegerBeforeADotThatEndsAGroup) {
  const testing::Expanded e = testing::expand_derive(
      "macro_rules! m { ($a:literal .) => { 4 } }\n"
      "#[derive(FromRef)]\n"
      "struct S { c: [u8; m!(1 .) as usize] }\n");
  const std::string printed = expand_tool::pretty_print(e.tokens);
  EXPECT_NE(printed.find("for [u8; m!(1 .) as usize] {"), std::string::npos) << printed;
}

}  // namespace
}  // namespace zelk
