// The builder replays stored template text; every replay must equal what
// lexing the text afresh in the same state gives, record for record.
#include "quote/template_cache.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "lexer/lex_into.hpp"
#include "quote/builder.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk {
namespace {

using quote_detail::template_cache_stats;

// Every field of every record, and the text it points at; of a leaf, not
// the delimiter and close span, where a replay leaves its name's number
// (checked on its own below).
std::vector<std::string> records(const TokenBuffer& b) {
  std::vector<std::string> out;
  for (const Token& t : b.tokens) {
    const bool group = t.kind == TokenKind::Group;
    out.push_back(std::to_string(static_cast<int>(t.kind)) + " d" +
                  (group ? std::to_string(static_cast<int>(t.delim)) : "-") + " j" +
                  std::to_string(static_cast<int>(t.spacing)) + " r" + std::to_string(t.raw) +
                  " @" + std::to_string(t.span) + "/" +
                  (group ? std::to_string(t.close_span) : "-") + " >" + std::to_string(t.end) +
                  " `" + std::string(b.text_of(t)) + "`");
  }
  return out;
}

// One step of a generator: template text at a span, or an explicit open or close.
struct Step {
  enum Kind { Code, Open, Close } kind;
  const char* text;
  Span span;
};
Step code(const char* text, Span s) {
  return {Step::Code, text, s};
}
Step open_brace(Span s) {
  return {Step::Open, "", s};
}
Step close() {
  return {Step::Close, "", 0};
}

// The builder's state machine with every text lexed afresh.
struct Fresh {
  TokenBuffer out;
  Vec<std::uint32_t> open;

  void code(std::string_view text, Span s) {
    const auto at = [s](std::uint32_t, std::uint32_t) { return s; };
    ASSERT_TRUE(lexer_detail::lex_into(text, at, out, open, true).ok()) << text;
  }
  void close() {
    const std::uint32_t g = open.back();
    open.pop_back();
    out.close_group(g, out.tokens[g].span);
  }
};

void run(Builder& b, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    switch (s.kind) {
      case Step::Code:
        b.span(s.span).code_text(s.text);
        break;
      case Step::Open:
        b.span(s.span).open(Delimiter::Brace);
        break;
      case Step::Close:
        b.close();
        break;
    }
  }
}

Fresh run_fresh(const std::vector<Step>& steps) {
  Fresh f;
  for (const Step& s : steps) {
    switch (s.kind) {
      case Step::Code:
        f.code(s.text, s.span);
        break;
      case Step::Open:
        f.open.push_back(f.out.open_group(Delimiter::Brace, s.span));
        break;
      case Step::Close:
        f.close();
        break;
    }
  }
  return f;
}

// The same text object at several spans and in several states.
const char* const kShared = "where T: 'static, for<'a> &'a T: Into<u8> {";
const char* const kCloser = "} )";

struct Script {
  const char* name;
  std::vector<Step> steps;
};

const std::vector<Script>& scripts() {
  static const std::vector<Script> table = {
      {"groups split across calls",
       {code("impl ::zelk::extract::FromRef<S> for X {", 1),
        code("fn from_ref(s: &S) -> Self {", 2), code("Self { a: s.a.clone(), ", 3),
        code("b: (s.b)", 4), code("} }", 5), code("}", 6)}},
      {"groups left open (which finish refuses)", {code("f(a, [b, {c", 1), code("d", 2)}},
      {"text closes builder groups, builder closes text groups",
       {open_brace(1), open_brace(2), code("a } b", 3), code("c", 4), close(), code("g(h", 5),
        close(), code("i", 6)}},
      {"closer of another kind closes the innermost group", {code("( [ a", 1), code("} b )", 2)}},
      {"lifetimes and quotes",
       {code("&'a mut T<'_, 'static> + 'b", 1), code("'x' b'y' '\\n' <'a>", 2),
        code("fn f<'a, 'b: 'a>() {}", 3)}},
      {"joint punctuation",
       {code("a::b => c -> d ..= e <<= f != g && h || i #![x] ..", 1), code("a>>", 2),
        code(">b", 3), code("$ @ ~ ? ; , . ^ %= /", 4), code("/ x / /**/ - // c\n-", 5)}},
      {"literals",
       {code("\"s\\\"q\" r#\"raw \" #\"# b\"b\" c\"c\" 1u8 0x1F_u32 1.5e3 1e-3 2. 3f32", 1),
        code("'\\u{1F600}' b'\\x7f' br##\"x\"# \"##", 2)}},
      {"raw identifiers and unicode", {code("r#type r#fn x r#try", 1), code("héllo _x Ñ1", 2)}},
      {"doc comments",
       {code("/// outer\nfn f() {} //! inner\n", 1), code("/** block */ /*! b */", 2)}},
      {"empty and blank texts", {code("", 1), code("  \n\t", 2), code("x", 3), code("", 4)}},
      {"one text at several spans and depths",
       {code("( ( (", 0), code(kShared, 1), code(kShared, 2), code(kCloser, 3), code(kShared, 4),
        code(kCloser, 5), code(kCloser, 6), code(kShared, 7)}},
  };
  return table;
}

// Each script three times: the first may store its texts, the others replay
// them; all must match the fresh lexing, and finish() hands over only a
// buffer whose groups are all closed.
TEST(TemplateCache, ReplaysMatchFreshLexing) {
  const std::size_t replays_before = template_cache_stats().replays;
  for (int round = 0; round < 3; ++round) {
    for (const Script& s : scripts()) {
      Builder b(0);
      run(b, s.steps);
      Fresh f = run_fresh(s.steps);
      EXPECT_EQ(records(b.buffer()), records(f.out)) << s.name << ", round " << round;
      if (f.open.empty()) {
        EXPECT_EQ(records(std::move(b).finish()), records(f.out)) << s.name << ", round " << round;
      } else {
        EXPECT_THROW((void)std::move(b).finish(), std::exception) << s.name;
      }
    }
  }
  EXPECT_GT(template_cache_stats().replays, replays_before);
}

// A buffer rewritten in place has the same address and length: the stored
// copy of its bytes tells the texts apart.
TEST(TemplateCache, RewrittenBufferIsNotReplayedStale) {
  char buf[] = "(a + b";
  const std::string_view view(buf, std::strlen(buf));
  const char* const contents[] = {"(a + b", "c - d)", "(a + b", "{ 'x }", "r#z::y", "(a + b"};
  const std::size_t replays_before = template_cache_stats().replays;
  Builder b(0);
  Fresh f;
  f.open.push_back(f.out.open_group(Delimiter::Brace, 9));
  b.span(9).open(Delimiter::Brace);
  Span s = 10;
  for (const char* c : contents) {
    ASSERT_EQ(std::strlen(c), view.size());
    std::memcpy(buf, c, view.size());
    b.span(s).code_text(view);
    f.code(view, s);
    ++s;
  }
  EXPECT_EQ(records(b.buffer()), records(f.out));
  // The text it was stored with comes back twice and is replayed.
  EXPECT_GE(template_cache_stats().replays, replays_before + 2);
}

// A string constant is found by its address alone; its replays equal the
// fresh lexing all the same.
TEST(TemplateCache, ConstantTextsReplayAsTheyLex) {
  const std::size_t replays_before = template_cache_stats().replays;
  for (int round = 0; round < 3; ++round) {
    Builder b(0);
    Fresh f;
    b.span(4).code("fn f() { a :: b (");
    f.code("fn f() { a :: b (", 4);
    b.span(5).code("r#c , 'd ) }");
    f.code("r#c , 'd ) }", 5);
    EXPECT_EQ(records(b.buffer()), records(f.out)) << "round " << round;
  }
  EXPECT_GE(template_cache_stats().replays, replays_before + 4);
}

TEST(TemplateCache, BrokenTemplatesThrowEveryTime) {
  for (int i = 0; i < 3; ++i) {
    Builder b(0);
    try {
      b.code("x \"open");
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "a code template does not lex");
    }
  }
}

// Writes `texts` twice on a fresh thread, whose store starts empty; past its
// bounds texts are lexed on every call, with the same result.
quote_detail::TemplateCacheStats write_on_new_thread(const std::vector<std::string>& texts) {
  quote_detail::TemplateCacheStats stats{};
  std::thread([&] {
    EXPECT_EQ(template_cache_stats().entries, 0u);
    for (int round = 0; round < 2; ++round) {
      Builder b(0);
      Fresh f;
      Span s = 0;
      for (const std::string& t : texts) {
        b.span(s).code_text(t);
        f.code(t, s);
        ++s;
      }
      ASSERT_EQ(records(b.buffer()), records(f.out)) << "round " << round;
    }
    stats = template_cache_stats();
  }).join();
  return stats;
}

// A stored text's identifiers and punctuation carry the number of their
// name (with rawness or spacing) among the thread's template names: equal
// names share one, others differ. A text that is not stored carries none,
// and neither do names past the bound; renaming an identifier drops it, and
// respanning a copy keeps it.
TEST(TemplateCache, StoredLeavesCarryTheirNamesNumber) {
  std::thread([] {
    Builder b(0);
    b.code("a :: b ( a r#a , b ) :");
    const TokenBuffer& out = b.buffer();
    std::vector<std::string> names;
    std::vector<std::uint32_t> numbers;
    for (const Token& t : out.tokens) {
      if (t.kind == TokenKind::Group) continue;
      EXPECT_EQ(t.delim, kTemplateName);
      names.push_back(std::to_string(static_cast<int>(t.kind)) + std::to_string(t.raw) +
                      std::to_string(static_cast<int>(t.spacing)) + std::string(out.text_of(t)));
      numbers.push_back(t.close_span);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      for (std::size_t j = 0; j < names.size(); ++j) {
        EXPECT_EQ(names[i] == names[j], numbers[i] == numbers[j]) << names[i] << " " << names[j];
      }
    }
    TokenBuffer copy;
    copy.append_range(out, 0, out.size(), 5);
    for (std::uint32_t i = 0; i < copy.size(); ++i) {
      if (copy.tokens[i].kind == TokenKind::Group) continue;
      EXPECT_EQ(copy.tokens[i].delim, kTemplateName);
      EXPECT_EQ(copy.tokens[i].close_span, out.tokens[i].close_span);
    }
    copy.rename_ident(0, "z", false);
    EXPECT_NE(copy.tokens[0].delim, kTemplateName);
    EXPECT_EQ(copy.tokens[0].close_span, copy.tokens[0].span);

    const std::string unstored(quote_detail::kTemplateCacheMaxText + 1, 'q');
    Builder once(0);
    once.code_text(unstored + " , q");
    for (const Token& t : once.buffer().tokens) EXPECT_NE(t.delim, kTemplateName);

    // Past the bound, names are written unmarked. (Each text in a string of
    // its own: one buffer rewritten would be another text at the same key.)
    std::vector<std::string> texts(1);
    for (std::uint32_t i = 0; i < quote_detail::kTemplateNames; ++i) {
      texts.back() += "n" + std::to_string(i) + " ";
      if (texts.back().size() > 1000) texts.emplace_back();
    }
    texts.back() += " a new_name";
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) Builder(0).code_text(texts[i]);
    Builder last(0);
    last.code_text(texts.back());
    const TokenBuffer& tail = last.buffer();
    EXPECT_EQ(tail.tokens[tail.size() - 2].delim, kTemplateName);  // `a`, numbered before
    EXPECT_NE(tail.tokens[tail.size() - 1].delim, kTemplateName);
    EXPECT_EQ(tail.text_of(tail.size() - 1), "new_name");
  }).join();
}

TEST(TemplateCache, BoundedInEntries) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < quote_detail::kTemplateCacheEntries + 50; ++i) {
    texts.push_back("x" + std::to_string(i) + " ( y ) [");
  }
  const auto stats = write_on_new_thread(texts);
  EXPECT_EQ(stats.entries, quote_detail::kTemplateCacheEntries);
  EXPECT_EQ(stats.replays, 2 * stats.entries);  // a stored text is replayed from its first call
}

TEST(TemplateCache, BoundedInBytes) {
  std::vector<std::string> texts = {std::string(quote_detail::kTemplateCacheMaxText + 1, 'z')};
  std::string big;
  while (big.size() + 8 < quote_detail::kTemplateCacheMaxText) big += "a , ";
  for (int i = 0; i < 100; ++i) texts.push_back(big + std::to_string(i));
  const auto stats = write_on_new_thread(texts);
  EXPECT_GT(stats.entries, 0u);
  EXPECT_LT(stats.entries, 100u);
  EXPECT_GE(stats.bytes, quote_detail::kTemplateCacheBytes);
  EXPECT_LT(stats.bytes, quote_detail::kTemplateCacheBytes + 128 * 1024);
  EXPECT_EQ(stats.replays, 2 * stats.entries);
}

// Threads each keep their own store; running the same generators at once
// gives each the fresh result.
TEST(TemplateCache, ThreadsDoNotShareState) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int round = 0; round < 20; ++round) {
        for (const Script& s : scripts()) {
          Builder b(0);
          run(b, s.steps);
          Fresh f = run_fresh(s.steps);
          EXPECT_EQ(records(b.buffer()), records(f.out)) << s.name;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace zelk
