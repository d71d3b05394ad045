#include "tokens/token.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lexer/lexer.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk {
namespace {

// Lexes with every token's span = its start byte, so spans differ between
// sources that differ only in layout.
TokenBuffer lexed(std::string_view src) {
  TokenBuffer b;
  const Status st = lex(
      src, [](std::uint32_t begin, std::uint32_t) { return begin; }, b);
  EXPECT_TRUE(st.ok()) << src;
  return b;
}

TEST(Tokens, AppendersFillTheRecords) {
  TokenBuffer b;
  EXPECT_EQ(b.push_ident("type", true, 3), 0u);
  EXPECT_EQ(b.push_punct(':', Spacing::Joint, 4), 1u);
  const auto g = b.open_group(Delimiter::Brace, 5);
  const auto inner = b.open_group(Delimiter::Parenthesis, 6);
  b.push_literal("\"x\"", 7);
  b.close_group(inner, 8);
  b.close_group(g, 9);
  b.push_ident("after", false, 10);

  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b.tokens[0].kind, TokenKind::Ident);
  EXPECT_EQ(b.tokens[0].raw, 1);
  EXPECT_EQ(b.text_of(0), "type");
  EXPECT_EQ(b.tokens[0].end, 1u);
  EXPECT_EQ(b.tokens[0].close_span, 3u);
  EXPECT_EQ(b.tokens[1].spacing, Spacing::Joint);
  EXPECT_EQ(b.text_of(1), ":");
  EXPECT_EQ(b.tokens[1].end, 2u);
  EXPECT_EQ(b.tokens[g].delim, Delimiter::Brace);
  EXPECT_EQ(b.tokens[g].end, 5u);
  EXPECT_EQ(b.tokens[g].span, 5u);
  EXPECT_EQ(b.tokens[g].close_span, 9u);
  EXPECT_EQ(b.tokens[inner].end, 5u);
  EXPECT_EQ(b.tokens[inner].close_span, 8u);
  EXPECT_EQ(b.text_of(4), "\"x\"");
  EXPECT_EQ(b.tokens[4].kind, TokenKind::Literal);
  EXPECT_EQ(b.tokens[5].end, 6u);
  EXPECT_EQ(to_string(b), "r#type : { (\"x\") } after");
}

TEST(Tokens, AppendRangeRebasesTextAndGroupEnds) {
  const TokenBuffer src = lexed("skip me: Vec<(a, [b])> tail");
  std::uint32_t paren = 0;
  while (src.tokens[paren].kind != TokenKind::Group) ++paren;
  TokenBuffer dst = lexed("x y");
  const std::uint32_t base = dst.size();
  dst.append_range(src, paren, src.tokens[paren].end);
  ASSERT_EQ(dst.size(), base + 5);
  EXPECT_EQ(dst.tokens[base].end, base + 5);
  EXPECT_EQ(dst.tokens[base + 3].kind, TokenKind::Group);
  EXPECT_EQ(dst.tokens[base + 3].end, base + 5);
  EXPECT_EQ(dst.text_of(base + 4), "b");
  EXPECT_EQ(dst.tokens[base].span, src.tokens[paren].span);
  EXPECT_EQ(to_string(dst), "x y (a , [b])");
  // Whole-buffer append after existing text.
  dst.append(lexed("'a ::c"));
  EXPECT_EQ(to_string(dst), "x y (a , [b]) 'a :: c");
  // An empty or out-of-bounds range appends nothing.
  dst.append_range(src, 3, 3);
  dst.append_range(src, 5, 2);
  EXPECT_EQ(to_string(dst), "x y (a , [b]) 'a :: c");
}

// At a span: the same records, every span (a group's close span too) the
// one given; the source keeps its own.
TEST(Tokens, AppendRangeAtASpanSetsEverySpan) {
  const TokenBuffer src = lexed("skip f(a, [b]) tail");
  TokenBuffer dst = lexed("x");
  dst.append_range(src, 1, src.tokens[2].end, 77);
  TokenBuffer kept = lexed("x");
  kept.append_range(src, 1, src.tokens[2].end);
  ASSERT_EQ(dst.size(), kept.size());
  EXPECT_TRUE(tokens_equal(dst, 0, dst.size(), kept, 0, kept.size()));
  EXPECT_EQ(dst.tokens[0].span, kept.tokens[0].span);
  for (std::uint32_t i = 1; i < dst.size(); ++i) {
    EXPECT_EQ(dst.tokens[i].span, 77u) << i;
    EXPECT_EQ(dst.tokens[i].close_span, 77u) << i;
    EXPECT_EQ(dst.tokens[i].end, kept.tokens[i].end) << i;
  }
  EXPECT_NE(src.tokens[2].close_span, 77u);
  EXPECT_EQ(to_string(dst), "x f (a , [b])");
}

// Buffers decoded from the C ABI may address their text in any order, share
// it, or leave gaps; appending must copy each record's own text then. A
// buffer appended to itself must survive the reallocation on the way.
TEST(Tokens, AppendRangeCopiesScatteredTextAndSelf) {
  TokenBuffer src;
  src.text = "__bb_a(";
  auto rec = [&](TokenKind kind, std::uint32_t offset, std::uint32_t length) {
    Token t{};
    t.kind = kind;
    t.delim = Delimiter::Parenthesis;
    t.text_offset = offset;
    t.text_length = length;
    t.end = src.size() + 1;
    src.tokens.push_back(t);
  };
  rec(TokenKind::Ident, 5, 1);  // `a`, after the text of the next record
  rec(TokenKind::Ident, 2, 2);  // `bb`
  rec(TokenKind::Ident, 5, 1);  // `a` again, sharing its text
  rec(TokenKind::Group, 0, 0);  // an empty group, its offset pointing back
  TokenBuffer dst = lexed("x");
  dst.append_range(src, 0, src.size());
  EXPECT_EQ(to_string(dst), "x a bb a ()");
  EXPECT_EQ(dst.text_of(2), "bb");

  TokenBuffer self = lexed("f(a, b) c");
  for (int i = 0; i < 6; ++i) self.append(self);  // 64 copies, several reallocations
  const TokenBuffer once = lexed("f(a, b) c");
  const std::uint32_t n = once.size();
  ASSERT_EQ(self.size(), 64u * n);
  for (std::uint32_t copy = 0; copy < 64; ++copy) {
    EXPECT_TRUE(tokens_equal(self, copy * n, copy * n + n, once, 0, n)) << copy;
    EXPECT_EQ(self.tokens[copy * n + 1].end, copy * n + once.tokens[1].end) << copy;
  }
}

TEST(Tokens, EqualityIsStructuralIgnoringSpansAndSpacing) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"Vec<u8>", "Vec < u8 >", true},
      {"a::b", "a: :b", true},  // spacing is ignored
      {"f(x)", "f( x )", true},
      {"", "", true},
      {"r#a", "r#a", true},
      {"a", "r#a", false},
      {"(a)", "[a]", false},
      {"{a}", "(a)", false},
      {"(a) b", "(a b)", false},  // same token sequence, different nesting
      {"a b", "a", false},
      {"a", "b", false},
      {"1", "1u8", false},
      {"\"x\"", "r\"x\"", false},
      {"a", "\"a\"", false},
      {"<", ">", false},
  };
  for (const auto& c : cases) {
    const TokenBuffer a = lexed(c.a);
    const TokenBuffer b = lexed(c.b);
    EXPECT_EQ(tokens_equal(a, 0, a.size(), b, 0, b.size()), c.equal) << c.a << " vs " << c.b;
  }
  // Sub-ranges at different offsets compare by their own nesting.
  const TokenBuffer x = lexed("p (a [b]) q");
  const TokenBuffer y = lexed("(a [b])");
  EXPECT_TRUE(tokens_equal(x, 1, x.tokens[1].end, y, 0, y.size()));
  EXPECT_FALSE(tokens_equal(x, 0, 2, y, 0, 2));
  EXPECT_FALSE(tokens_equal(x, 0, 99, y, 0, 99));
}

TEST(Tokens, ToStringLayout) {
  const std::pair<const char*, const char*> cases[] = {
      {"impl<S> ::zelk::X<S> for T", "impl < S > :: zelk :: X < S > for T"},
      {"Vec<Vec<u8>>", "Vec < Vec < u8 >>"},
      {"fn f(&'a self) -> &'static str {}", "fn f (& 'a self) -> & 'static str {}"},
      {"struct A { x: u8, }", "struct A { x : u8 , }"},
      {"a[0]{{}}", "a [0] { {} }"},
      {"r#type r#\"s\"#", "r#type r#\"s\"#"},
      {"x+= -1", "x += - 1"},
      {"/// d\nx", "# [doc = r\" d\"] x"},
  };
  for (const auto& [src, text] : cases) {
    EXPECT_EQ(to_string(lexed(src)), text) << src;
  }
  // Invisible groups print their contents only.
  TokenBuffer b;
  b.push_punct('(', Spacing::Alone, 0);
  const auto g = b.open_group(Delimiter::None, 0);
  b.push_ident("a", false, 0);
  b.push_punct('+', Spacing::Alone, 0);
  b.close_group(g, 0);
  const auto p = b.open_group(Delimiter::Parenthesis, 0);
  const auto g2 = b.open_group(Delimiter::None, 0);
  b.push_ident("b", false, 0);
  b.close_group(g2, 0);
  b.close_group(p, 0);
  EXPECT_EQ(to_string(b), "( a + (b)");
  // A sub-range prints just its trees.
  const TokenBuffer s = lexed("a {b (c)} d");
  EXPECT_EQ(to_string(s, 1, s.tokens[1].end), "{ b (c) }");
  EXPECT_EQ(to_string(s, 3, 5), "(c)");
}

}  // namespace
}  // namespace zelk
