#include "quote/builder.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lexer/lexer.hpp"
#include "quote/compile_error.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk {
namespace {

// Each token in preorder as `text@span` (`J` marks a joint punct); a group as
// its open delimiter with `span/close_span` and `end` relative to the range.
std::vector<std::string> dump(const TokenBuffer& b) {
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < b.size(); ++i) {
    const Token& t = b.tokens[i];
    std::string s;
    switch (t.kind) {
      case TokenKind::Group: {
        static const char* kOpen[] = {"(", "{", "[", "«"};
        s = std::string(kOpen[static_cast<int>(t.delim)]) + "@" + std::to_string(t.span) + "/" +
            std::to_string(t.close_span) + ">" + std::to_string(t.end);
        out.push_back(s);
        continue;
      }
      case TokenKind::Ident:
        s = (t.raw ? "r#" : "") + std::string(b.text_of(t));
        break;
      case TokenKind::Punct:
        s = std::string(b.text_of(t)) + (t.spacing == Spacing::Joint ? "J" : "");
        break;
      case TokenKind::Literal:
        s = std::string(b.text_of(t));
        break;
    }
    out.push_back(s + "@" + std::to_string(t.span));
  }
  return out;
}

using Dump = std::vector<std::string>;

std::shared_ptr<const TokenBuffer> lexed(std::string_view src, Span base) {
  auto b = std::make_shared<TokenBuffer>();
  const Status st = lex(
      src, [base](std::uint32_t begin, std::uint32_t) { return base + begin; }, *b);
  EXPECT_TRUE(st.ok()) << src;
  return b;
}

TEST(Builder, TemplateTokensTakeTheCurrentSpan) {
  Builder b(7);
  b.code("impl ::a::B<'static> for").span(9).code(" X { fn f(&self) {} }");
  EXPECT_EQ(dump(b.buffer()),
            (Dump{"impl@7", ":J@7", ":@7",      "a@7", ":J@7",   ":@7",     "B@7",
                  "<@7",    "'J@7", "static@7", ">@7", "for@7",  "X@9",     "{@9/9>20",
                  "fn@9",   "f@9",  "(@9/9>19", "&@9", "self@9", "{@9/9>20"}));
  EXPECT_EQ(to_string(b.buffer()), "impl :: a :: B < 'static > for X { fn f (& self) {} }");
}

TEST(Builder, JointnessStopsAtFragmentEnds) {
  Builder b(0);
  b.code("a>").code(">b>>").code("::").code(":").punct('-', Spacing::Joint).code(">");
  EXPECT_EQ(dump(b.buffer()),
            (Dump{"a@0", ">@0", ">@0", "b@0", ">J@0", ">@0", ":J@0", ":@0", ":@0", "-J@0", ">@0"}));
}

TEST(Builder, InterpolatedPiecesKeepTheirSpans) {
  const auto src = lexed("Vec<(u8, r#x)>", 100);
  const TokenRange ty{src.get(), 0, src->size()};
  Builder b(1);
  b.code("let v:").tokens(ty).code("=").ident(Ident{"name", true, 50}).ident("plain");
  b.lit_unsuffixed(42, 60).literal_token("1.5f32", 61).lit_str("s").punct('!');
  b.tokens(TokenRange{});  // an empty range adds nothing
  b.tokens(*lexed("[z]", 200));
  EXPECT_EQ(dump(b.buffer()),
            (Dump{"let@1", "v@1", ":@1", "Vec@100", "<@103", "(@104/112>9", "u8@105", ",@107",
                  "r#x@109", ">@113", "=@1", "r#name@50", "plain@1", "42@60", "1.5f32@61",
                  "\"s\"@1", "!@1", "[@200/202>19", "z@201"}));
}

TEST(Builder, GroupsTakeTheSpanCurrentAtOpen) {
  Builder b(3);
  b.code("f").parens([](Builder& p) { p.code("a").span(4).code("b"); }).code("c");
  b.braces([](Builder& body) { body.brackets([](Builder&) {}); });
  EXPECT_EQ(dump(b.buffer()), (Dump{"f@3", "(@3/3>4", "a@3", "b@4", "c@4", "{@4/4>7", "[@4/4>7"}));
}

TEST(Builder, GroupsSpanningFragments) {
  Builder b(0);
  b.code("impl X {").code("fn f() {").span(5).code("x").code("}").code("} y");
  b.code("{ (");
  b.open(Delimiter::Bracket).code("z").close().code(") }");
  const TokenBuffer out = std::move(b).finish();
  EXPECT_EQ(dump(out), (Dump{"impl@0", "X@0", "{@0/0>8", "fn@0", "f@0", "(@0/0>6", "{@0/0>8", "x@5",
                             "y@5", "{@5/5>13", "(@5/5>13", "[@5/5>13", "z@5"}));
  EXPECT_EQ(to_string(out), "impl X { fn f () { x } } y { ([z]) }");
}

// A builder on the caller's buffer appends after what is there: group ends
// are indices of that buffer, the text arena is shared, and the caller's
// tokens stay as they were. Two builders on one buffer take turns.
TEST(Builder, AppendsToTheCallersBuffer) {
  TokenBuffer out;
  out.push_ident("before", false, 1);
  {
    Builder b(out, 2);
    b.code("impl X {").ident(Ident{"name", true, 50}).code("}");
    b.code("f(").code(")");
  }
  const auto src = lexed("(a)", 100);
  Builder c(out, 3);
  c.tokens(*src).braces([](Builder& body) { body.code("g"); });
  EXPECT_EQ(&c.buffer(), &out);
  EXPECT_EQ(dump(out), (Dump{"before@1", "impl@2", "X@2", "{@2/2>5", "r#name@50", "f@2", "(@2/2>7",
                             "(@100/102>9", "a@101", "{@3/3>11", "g@3"}));
  EXPECT_EQ(to_string(out), "before impl X { r#name } f () (a) { g }");
}

// Builders reuse the storage of builders gone before them on the thread;
// what those left (tokens, text, groups open) never shows in a new one, on
// its own buffer or on a caller's.
TEST(Builder, ANewBuilderStartsEmpty) {
  for (int round = 0; round < 3; ++round) {
    {
      // Builders ending in any order, groups left open.
      std::optional<Builder> first(std::in_place, 1);
      std::optional<Builder> second(std::in_place, 2);
      std::optional<Builder> third(std::in_place, 7);
      first->code("impl Abandoned { fn f() {").ident("g");
      second->code("(").code("[");
      third->code("{ x");
      first.reset();
      third.reset();
      Builder between(8);
      between.code("(");
    }
    Builder fresh(3);
    fresh.code("z");
    EXPECT_EQ(dump(fresh.buffer()), (Dump{"z@3"}));
    EXPECT_THROW(fresh.close(), std::exception);    // nothing open to close
    EXPECT_THROW(fresh.code("}"), std::exception);  // nor in template text
    EXPECT_EQ(dump(fresh.buffer()), (Dump{"z@3"}));
    TokenBuffer into;
    into.push_ident("a", false, 4);
    {
      Builder appending(into, 5);
      appending.code("b");
      EXPECT_THROW(appending.code(")"), std::exception);
      EXPECT_THROW(appending.close(), std::exception);
    }
    EXPECT_EQ(dump(into), (Dump{"a@4", "b@5"}));
    TokenBuffer done = std::move(fresh).finish();
    EXPECT_EQ(to_string(done), "z");
    Builder after(6);
    after.code("w");
    EXPECT_EQ(dump(after.buffer()), (Dump{"w@6"}));
    EXPECT_EQ(after.buffer().text, "w");
  }
}

// A template of our own that is broken is a fault of the core, not of the
// user's code: it must be thrown as an internal error (which the frame turns
// into the "internal error in zelk_macros" diagnostic), never abort rustc.
TEST(Builder, BrokenTemplatesThrowInternalErrors) {
  struct Case {
    const char* name;
    void (*write)(Builder&);
    const char* what;
  };
  const Case cases[] = {
      {"unterminated string", [](Builder& b) { b.code("impl X { \"oops"); },
       "a code template does not lex"},
      {"unterminated comment", [](Builder& b) { b.code("a /* b"); },
       "a code template does not lex"},
      {"invalid character", [](Builder& b) { b.code("a \x01 b"); }, "a code template does not lex"},
      {"close without open", [](Builder& b) { b.code("a").close(); },
       "a code template closes a group it did not open"},
      {"closer without opener", [](Builder& b) { b.code("f(").code(") }"); },
       "a code template closes a group it did not open"},
      // Not stored (too long to keep), read the same way.
      {"long closer without opener", [](Builder& b) { b.code_text(std::string(5000, ' ') + "}"); },
       "a code template closes a group it did not open"},
      {"left open", [](Builder& b) { (void)std::move(b.code("f(")).finish(); },
       "a code template leaves a group open"},
      {"left open in a group",
       [](Builder& b) { (void)std::move(b.parens([](Builder& in) { in.code("{"); })).finish(); },
       "a code template leaves a group open"},
  };
  for (const auto& c : cases) {
    Builder b(0);
    try {
      c.write(b);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.what) << c.name;
    }
  }
}

// Reading the wrong side of a Result is the same kind of fault.
TEST(Result, WrongSideThrowsInternalError) {
  Result<int> failed = Error::at(1, "no");
  Result<int> fine = 7;
  EXPECT_THROW((void)failed.value(), std::exception);
  EXPECT_THROW((void)fine.error(), std::exception);
  EXPECT_EQ(*fine, 7);
  // Copies and assignments keep the side and the contents.
  Result<std::string> a = std::string(40, 'x');
  Result<std::string> b = a;
  a = Error::at(2, "gone");
  EXPECT_FALSE(a.ok());
  EXPECT_EQ(a.error().messages()[0].message, "gone");
  EXPECT_EQ(*b, std::string(40, 'x'));
  b = std::move(a);
  EXPECT_EQ(b.error().messages()[0].start, 2u);
}

TEST(Builder, SeparatedJoinsWithoutTrailingSeparator) {
  const std::vector<std::string> names = {"a", "b", "c"};
  Builder b(0);
  b.code("(")
      .separated(names, ", ", [](Builder& out, const std::string& n) { out.ident(n); })
      .code(")");
  b.separated(std::vector<int>{}, ",", [](Builder& out, int) { out.code("never"); });
  EXPECT_EQ(to_string(b.buffer()), "(a , b , c)");
}

TEST(Builder, StringLiteralsRoundTrip) {
  const std::string values[] = {"",
                                "/users/:id",
                                "quote \" and backslash \\",
                                "\"#",
                                "line\nbreak\ttab\rcr",
                                std::string("nul\0and\x01\x1f\x7f", 10),
                                "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80",
                                "{} braces {{"};
  for (const auto& v : values) {
    Builder b(0);
    b.lit_str(v);
    const TokenBuffer& out = b.buffer();
    ASSERT_EQ(out.size(), 1u);
    const std::string text(out.text_of(0));
    std::string decoded;
    EXPECT_TRUE(decode_string_literal(text, decoded)) << text;
    EXPECT_EQ(decoded, v) << text;
    // The text is also a single literal to the lexer.
    TokenBuffer relexed;
    ASSERT_TRUE(lex(
                    text, [](std::uint32_t, std::uint32_t) { return 0u; }, relexed)
                    .ok())
        << text;
    EXPECT_EQ(relexed.size(), 1u) << text;
  }
}

TEST(CompileErrors, OneInvocationPerMessage) {
  Error e = Error::spanning(10, 12, "expected `struct`");
  e.combine(Error::at(20, "say \"hi\"\n"));
  const TokenBuffer out = to_compile_errors(e);
  EXPECT_EQ(dump(out),
            (Dump{":J@10", ":@10", "core@10", ":J@10", ":@10", "compile_error@10", "!@10",
                  "{@12/12>9", "\"expected `struct`\"@12", ":J@20", ":@20", "core@20", ":J@20",
                  ":@20", "compile_error@20", "!@20", "{@20/20>18", "\"say \\\"hi\\\"\\n\"@20"}));
  EXPECT_EQ(to_string(out),
            ":: core :: compile_error ! { \"expected `struct`\" } :: core :: compile_error ! { "
            "\"say \\\"hi\\\"\\n\" }");

  // Appending keeps what is already there and rebases the groups.
  TokenBuffer with_item;
  with_item.push_ident("item", false, 1);
  append_compile_errors(with_item, Error::at(5, "m"));
  ASSERT_EQ(with_item.size(), 10u);
  EXPECT_EQ(with_item.tokens[8].end, 10u);
  EXPECT_EQ(to_compile_errors(Error()).size(), 0u);
}

}  // namespace
}  // namespace zelk
