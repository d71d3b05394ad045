// Details of the generated code that whole-stream comparisons do not see:
// the spacing of multi-character operators (token equality ignores spacing,
// but rustc reads `: :` as two colons, not a path separator), and the spans
// of the small call-site pieces inside templates spanned at the via path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "from_request_test_support.hpp"
#include "harness.hpp"
#include "tokens/token.hpp"

namespace zelk {
namespace {

using from_request_test::spans_of;
using testing::expand_derive;
using testing::Expanded;

// Every place in `out` where punctuation that should form one operator is
// not joined: a `::` split in two, `->` or `==` written apart. Runs of colons
// in generated code are `::` or `: ::`, nothing else.
std::vector<std::string> split_operators(const TokenBuffer& out) {
  std::vector<std::string> bad;
  const TokenArray& t = out.tokens;
  // Index just past the group each token sits in.
  std::vector<std::uint32_t> parent_end(t.size(), out.size());
  for (std::uint32_t i = 0; i < t.size(); ++i) {
    if (t[i].kind != TokenKind::Group) continue;
    for (std::uint32_t c = i + 1; c < t[i].end; c = t[c].end) parent_end[c] = t[i].end;
  }
  auto punct_at = [&](std::uint32_t i, char ch) {
    return i < t.size() && t[i].kind == TokenKind::Punct && out.text_of(t[i]) == std::string(1, ch);
  };
  auto next_sibling = [&](std::uint32_t i) {
    const std::uint32_t n = t[i].end;
    return n < parent_end[i] ? n : static_cast<std::uint32_t>(t.size());
  };
  auto where = [&](std::uint32_t i) {
    std::string s = "#" + std::to_string(i) + ":";
    for (std::uint32_t k = i; k < t.size() && k < i + 4; ++k)
      s += " " + std::string(out.text_of(t[k]));
    return s;
  };
  std::vector<bool> after_colon(t.size(), false);
  for (std::uint32_t i = 0; i < t.size(); ++i) {
    if (punct_at(i, ':') && next_sibling(i) < t.size()) after_colon[next_sibling(i)] = true;
  }
  for (std::uint32_t i = 0; i < t.size(); ++i) {
    if (punct_at(i, ':') && !after_colon[i]) {
      std::vector<std::uint32_t> run{i};
      while (punct_at(next_sibling(run.back()), ':')) run.push_back(next_sibling(run.back()));
      const bool ok = (run.size() == 1 && t[run[0]].spacing == Spacing::Alone) ||
                      (run.size() == 2 && t[run[0]].spacing == Spacing::Joint) ||
                      (run.size() == 3 && t[run[0]].spacing == Spacing::Alone &&
                       t[run[1]].spacing == Spacing::Joint);
      if (!ok) bad.push_back(where(i));
    }
    const std::uint32_t n = next_sibling(i);
    if (((punct_at(i, '-') && punct_at(n, '>')) || (punct_at(i, '=') && punct_at(n, '='))) &&
        t[i].spacing != Spacing::Joint) {
      bad.push_back(where(i));
    }
  }
  return bad;
}

TEST(GeneratedPunctuation, OperatorsAreJoinedPairsInEveryTemplate) {
  const char* inputs[] = {
      // field by field, both traits, every tail, field via and a rejection
      ("#[derive(FromRequest)] #[from_request(rejection(errors::R))] struct P { a: Option<A>, "
       "b: Result<B, E>, #[from_request(via(::x::Json))] c: C }"),
      "#[derive(FromRequestParts)] struct P(A, State<AppState>);",
      "#[derive(FromRequest)] struct P { a: State<A>, b: State<B> }",
      // at once: generic tuple struct with a rejection bound, via State with the marker
      "#[derive(FromRequest)] #[from_request(via(Json), rejection(R))] struct P<T>(T);",
      "#[derive(FromRequest)] #[from_request(via(State))] struct AppState;",
      "#[derive(FromRequestParts)] #[from_request(via(Json), rejection(R))] enum E { A }",
      // typed paths of the three shapes, with and without a rejection
      "#[derive(TypedPath)] #[typed_path(\"/u/:id\")] struct P { id: u32 }",
      "#[derive(TypedPath)] #[typed_path(\"/u/:id\", rejection(R))] struct P(u32);",
      "#[derive(TypedPath)] #[typed_path(\"/health\")] struct H;",
      "#[derive(TypedPath)] #[typed_path(\"/health\", rejection(R))] struct H;",
      "#[derive(FromRef)] struct S { a: A, b: &'static str }",
      // compile errors
      "#[derive(FromRef)] struct S<T> { a: T }",
  };
  for (const char* src : inputs) {
    const Expanded e = expand_derive(src);
    EXPECT_FALSE(e.tokens.tokens.empty()) << src;
    EXPECT_EQ(split_operators(e.tokens), std::vector<std::string>{}) << src << "\n" << e.code;
  }
}

TEST(GeneratedPunctuation, PathRejectionClosesWithJoinedAngleBrackets) {
  // The printed form joins joint punctuation, so `>>::` shows that both the
  // `>>` pairs and the `::` after them are joined.
  const Expanded e = expand_derive(
      "#[derive(TypedPath)] #[typed_path(\"/u/:id\", rejection(R))] struct P { id: u32 }");
  ASSERT_TRUE(e.ok) << e.code;
  EXPECT_NE(e.code.find("type Rejection = R ;"), std::string::npos) << e.code;
  EXPECT_NE(e.code.find(". map_err (| rejection | { < R as :: std :: convert :: From < <:: zelk "
                        ":: extract :: Path < Self > as :: zelk :: extract :: FromRequestParts < "
                        "S >>:: Rejection >>:: from (rejection) })"),
            std::string::npos)
      << e.code;

  const Expanded plain =
      expand_derive("#[derive(TypedPath)] #[typed_path(\"/u/:id\")] struct P { id: u32 }");
  ASSERT_TRUE(plain.ok) << plain.code;
  EXPECT_NE(plain.code.find("type Rejection = <:: zelk :: extract :: Path < Self > as :: zelk :: "
                            "extract :: FromRequestParts < S >>:: Rejection ;"),
            std::string::npos)
      << plain.code;
}

TEST(GeneratedPieces, NonGenericStructAtOnceKeepsItsSmallPiecesAtTheCallSite) {
  // Without a generic type name `$arg` is `Self` and `$value` is `value`;
  // `$arg`, the marker and the default rejection pieces are the writer's own
  // small pieces at the call site, inside a template spanned at the via path.
  // `value` names the closure's binding and takes its span.
  const Expanded e =
      expand_derive("#[derive(FromRequest)] #[from_request(via(State))] struct AppState { a: u8 }");
  ASSERT_TRUE(e.ok) << e.code;
  using V = std::vector<std::string>;
  // `State<Self>` of the bound, then `Result<Self, Self::Rejection>`.
  EXPECT_EQ(spans_of(e, "Self"), (V{"FromRequest", "State", "State"}));
  // The closure's pattern `State(value)`, then its result `value`.
  EXPECT_EQ(spans_of(e, "value"), (V{"State", "State"}));
  EXPECT_EQ(spans_of(e, "M"), (V{"FromRequest", "FromRequest", "FromRequest"}));
  EXPECT_EQ(spans_of(e, "Response"), (V{"FromRequest"}));
  EXPECT_EQ(spans_of(e, "into_response"), (V{"FromRequest"}));
  EXPECT_EQ(spans_of(e, "where"), (V{"State"}));
  EXPECT_EQ(spans_of(e, "impl"), (V{"State"}));
}

}  // namespace
}  // namespace zelk
