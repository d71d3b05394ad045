/*
 * Checks the lexer by comparing readable dumps of its tokens, or its one error message, with
 * expected text and byte ranges. `lex_source` and `lex_in` record each range the lexer asks a span
 * for, and `dump` and `range_of` resolve handles through that record, so a handle has meaning only
 * together with the `Lexed` it came from. Error tables run through `lex_to_one_error`, which also
 * hands back the lexed result for further checks on its span. Later tests cover edition
 * differences, nesting depth, growth in time, and the identifier and string-literal helpers, which
 * need no token buffer.
 */
#include "lexer/lexer.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "growth.hpp"

namespace zelk {
namespace {

// Spans are indices into a table of byte ranges, as the tool makes them.
struct Lexed {
  TokenBuffer buf;
  // The index of a pair is the span handle. Equal ranges may appear more than once, because each
  // request for a span appends a new entry.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  Status status;
};

// The callback stores the range first and then returns `size() - 1`, so the first span is 0 and
// handles run in the order the lexer asks for them. The ranges are kept on failure too, which lets
// the error tests look up where a message points.
Lexed lex_source(std::string_view src) {
  Lexed r;
  r.status = lex(
      src,
      [&r](std::uint32_t b, std::uint32_t e) {
        r.ranges.emplace_back(b, e);
        return static_cast<Span>(r.ranges.size() - 1);
      },
      r.buf);
  return r;
}

// There is no bounds check: `s` must be a handle made while filling this same `l`.
std::string range_of(const Lexed& l, Span s) {
  return std::to_string(l.ranges[s].first) + ".." + std::to_string(l.ranges[s].second);
}

// One entry per token in preorder: `id@0..1`, `r#id@..`, `:J@..` / `:A@..`
// (joint / alone), `lit"x"@..`, a group as `(@open..close` and its closer as
// `)@..` after its contents (an invisible group as `«` ... `»`).
std::vector<std::string> dump(const Lexed& l) {
  std::vector<std::string> out;
  std::vector<std::uint32_t> open;
  const TokenBuffer& b = l.buf;
  // Groups have no closing token in the buffer, so closers are rebuilt from `end`, the index just
  // past a group's contents. For `f(a, [b]{})` the tokens are f, (, a, the comma, [, b and {,
  // numbered 0 to 6. `[` ends at 6, so `]` is printed before token 6; `{` and `(` both end at 7
  // and close after the loop, innermost first, which is why this is a loop over a stack.
  auto close_until = [&](std::uint32_t i) {
    while (!open.empty() && b.tokens[open.back()].end <= i) {
      const Token& g = b.tokens[open.back()];
      open.pop_back();
      // Indexed by the numeric value of the delimiter, so this table and `kOpen` below must both
      // follow the enum's order: parenthesis, brace, bracket, invisible.
      static const char* kClose[] = {")", "}", "]", "»"};
      out.push_back(std::string(kClose[static_cast<int>(g.delim)]) + "@" +
                    range_of(l, g.close_span));
    }
  };
  for (std::uint32_t i = 0; i < b.size(); ++i) {
    // Closers due at this index must be printed before the token itself, or a sibling would appear
    // to sit inside the group before it.
    close_until(i);
    const Token& t = b.tokens[i];
    const std::string text(b.text_of(t));
    const std::string at = "@" + range_of(l, t.span);
    switch (t.kind) {
      case TokenKind::Ident:
        out.push_back((t.raw ? "r#" : "") + text + at);
        break;
      case TokenKind::Punct:
        out.push_back(text + (t.spacing == Spacing::Joint ? "J" : "A") + at);
        break;
      case TokenKind::Literal:
        out.push_back("lit" + text + at);
        break;
      case TokenKind::Group: {
        static const char* kOpen[] = {"(", "{", "[", "«"};
        out.push_back(kOpen[static_cast<int>(t.delim)] + at);
        open.push_back(i);
        break;
      }
    }
  }
  // Groups that reach the end of the buffer have no later token to trigger their closer.
  close_until(b.size());
  return out;
}

using Dump = std::vector<std::string>;

struct TreeCase {
  const char* name;
  std::string source;
  Dump expected;
};

TEST(Lexer, TokenTrees) {
  // A doc comment becomes the tokens of a `doc` attribute, and each of them, closing bracket
  // included, carries the span of the whole comment: `/// hi` gives seven entries, all at 0..6,
  // with the newline left out. The text goes into a raw string with just enough hashes: `a"#b"`
  // contains `"#`, which would end a string with one hash, so it gets two. For jointness, `>>= d`
  // gives `>J`, `>J`, `=A`, since a space follows the `=`.
  const TreeCase cases[] = {
      {"idents and underscore",
       "a _ _x x1 Self",
       {"a@0..1", "_@2..3", "_x@4..6", "x1@7..9", "Self@10..14"}},
      {"raw identifiers keep the name and the whole span",
       "r#type r#x",
       {"r#type@0..6", "r#x@7..10"}},
      {"unicode identifiers",
       "é变量 ünï",
       {"\xC3\xA9\xE5\x8F\x98\xE9\x87\x8F@0..8", "\xC3\xBCn\xC3\xAF@9..14"}},
      {"joint iff the next char is punct",
       "a::b -> c >>= d, ;",
       {"a@0..1", ":J@1..2", ":A@2..3", "b@3..4", "-J@5..6", ">A@6..7", "c@8..9", ">J@10..11",
        ">J@11..12", "=A@12..13", "d@14..15", ",A@15..16", ";A@17..18"}},
      {"joint regardless of forming an operator", "+#!", {"+J@0..1", "#J@1..2", "!A@2..3"}},
      {"a comment breaks jointness", "+// c\n-/* c */=", {"+A@0..1", "-A@6..7", "=A@14..15"}},
      {"punct before a lifetime or char stays alone",
       "&'a ='c'",
       {"&A@0..1", "'J@1..2", "a@2..3", "=A@4..5", "lit'c'@5..8"}},
      {"lifetimes",
       "'a 'static '_ 'ab_c",
       {"'J@0..1", "a@1..2", "'J@3..4", "static@4..10", "'J@11..12", "_@12..13", "'J@14..15",
        "ab_c@15..19"}},
      {"chars look like lifetimes until the quote closes",
       "'a' '\\'' '\\n' 'é' ' '",
       {"lit'a'@0..3", "lit'\\''@4..8", "lit'\\n'@9..13", "lit'\xC3\xA9'@14..18", "lit' '@19..22"}},
      {"groups: span covers both delimiters, close span the closer",
       "f(a, [b]{})",
       {"f@0..1", "(@1..11", "a@2..3", ",A@3..4", "[@5..8", "b@6..7", "]@7..8", "{@8..10",
        "}@9..10", ")@10..11"}},
      {"comments are skipped, nested block comments too",
       "a // x\n/* /* */ b */ c //",
       {"a@0..1", "c@21..22"}},
      {"outer line doc",
       "/// hi\nx",
       {"#A@0..6", "[@0..6", "doc@0..6", "=A@0..6", "litr\" hi\"@0..6", "]@0..6", "x@7..8"}},
      {"inner line doc",
       "//! hi",
       {"#A@0..6", "!A@0..6", "[@0..6", "doc@0..6", "=A@0..6", "litr\" hi\"@0..6", "]@0..6"}},
      {"four slashes are not a doc comment", "//// no\nx", {"x@8..9"}},
      {"block docs",
       "/** a */ /*! b */",
       {"#A@0..8", "[@0..8", "doc@0..8", "=A@0..8", "litr\" a \"@0..8", "]@0..8", "#A@9..17",
        "!A@9..17", "[@9..17", "doc@9..17", "=A@9..17", "litr\" b \"@9..17", "]@9..17"}},
      {"empty and triple-star block comments are plain", "/**/ /*** x */ /***/ y", {"y@21..22"}},
      {"doc text with quotes gets enough hashes",
       "///a\"#b\"\n",
       {"#A@0..8", "[@0..8", "doc@0..8", "=A@0..8", "litr##\"a\"#b\"\"##@0..8", "]@0..8"}},
      {"crlf line doc drops the carriage return",
       "///x\r\n",
       {"#A@0..5", "[@0..5", "doc@0..5", "=A@0..5", "litr\"x\"@0..5", "]@0..5"}},
      {"a leading byte order mark is skipped", "\xEF\xBB\xBFx", {"x@3..4"}},
      {"unicode whitespace separates",
       "a\xC2\x85"
       "b\xE2\x80\xA8"
       "c",
       {"a@0..1", "b@3..4", "c@7..8"}},
  };
  for (const auto& c : cases) {
    const Lexed l = lex_source(c.source);
    // The streamed message is evaluated only when the assertion fails, so `error()` is not called
    // on a status that is ok.
    ASSERT_TRUE(l.status.ok()) << c.name << ": " << l.status.error().messages()[0].message;
    EXPECT_EQ(dump(l), c.expected) << c.name;
  }
}

// Each source lexes to the listed literal/other tokens; literal text is the
// exact source slice.
TEST(Lexer, Literals) {
  // Pairs a source with the texts of all its tokens. A suffix stays part of the literal, as in
  // `7usize`. In `0x1e5` the `e` is a hexadecimal digit and starts no exponent, and `1.` at the
  // end of the input keeps its dot because nothing after it could claim it.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"\"a\\\"b\\\\\"", {"\"a\\\"b\\\\\""}},
      {"\"multi\nline\"", {"\"multi\nline\""}},
      {"\"\" \"\\\"\" \"a\"", {"\"\"", "\"\\\"\"", "\"a\""}},
      {"\"x\"suffix", {"\"x\"suffix"}},
      {"b\"\\xff\" c\"nul\" b'a' b'\\''", {"b\"\\xff\"", "c\"nul\"", "b'a'", "b'\\''"}},
      {"r\"a\\b\" r#\"a\"b\"# r###\"\"##\"###", {"r\"a\\b\"", "r#\"a\"b\"#", "r###\"\"##\"###"}},
      {"br#\"x\"# cr\"y\"", {"br#\"x\"#", "cr\"y\""}},
      {"0 1_000 0xFF_u8 0o17 0b1_0i64 7usize",
       {"0", "1_000", "0xFF_u8", "0o17", "0b1_0i64", "7usize"}},
      {"1.5 1e10 1E+3 2.5e-3f64 1_0.0_1 1e_3 3f32 1.",
       {"1.5", "1e10", "1E+3", "2.5e-3f64", "1_0.0_1", "1e_3", "3f32", "1."}},
      {"0x1e5", {"0x1e5"}},
  };
  for (const auto& [src, expected] : cases) {
    const Lexed l = lex_source(src);
    ASSERT_TRUE(l.status.ok()) << src << ": " << l.status.error().messages()[0].message;
    std::vector<std::string> got;
    for (std::uint32_t i = 0; i < l.buf.size(); ++i) {
      EXPECT_EQ(l.buf.tokens[i].kind, TokenKind::Literal) << src << " token " << i;
      got.emplace_back(l.buf.text_of(i));
      // The span covers exactly the literal's text.
      const auto [b, e] = l.ranges[l.buf.tokens[i].span];
      // Slicing the source by the recorded range ties the span to the text; comparing the text
      // alone would miss a range that is off by a byte.
      EXPECT_EQ(src.substr(b, e - b), got.back()) << src;
    }
    EXPECT_EQ(got, expected) << src;
  }
}

TEST(Lexer, NumbersNextToDotsAndMethods) {
  // What follows a dot decides whether it belongs to the number. A second dot or the start of an
  // identifier leaves it out, so `1..2` is four tokens and `1.e3` is `1`, `.`, `e3` rather than a
  // float. In `x.0.1` the digits after the first dot form the single literal `0.1`; the lexer does
  // not split it into two field indices.
  const std::pair<std::string, Dump> cases[] = {
      {"1..2", {"lit1@0..1", ".J@1..2", ".A@2..3", "lit2@3..4"}},
      {"1.foo()", {"lit1@0..1", ".A@1..2", "foo@2..5", "(@5..7", ")@6..7"}},
      {"1.0.max", {"lit1.0@0..3", ".A@3..4", "max@4..7"}},
      {"x.0.1", {"x@0..1", ".A@1..2", "lit0.1@2..5"}},
      {"1.e3", {"lit1@0..1", ".A@1..2", "e3@2..4"}},
  };
  for (const auto& [src, expected] : cases) {
    const Lexed l = lex_source(src);
    ASSERT_TRUE(l.status.ok()) << src;
    EXPECT_EQ(dump(l), expected) << src;
  }
}

struct ErrorCase {
  std::string source;
  std::string message;
  std::string at;  // byte range of the error's span
};

// `c.source` lexed into `l`, which must fail with the one message
// `c.message` starting on a span over `c.at`.
void lex_to_one_error(const ErrorCase& c, Lexed& l) {
  // The result leaves through `l` rather than a return value because gtest's ASSERT macros can be
  // used only in functions returning void.
  l = lex_source(c.source);
  ASSERT_FALSE(l.status.ok()) << c.source;
  const auto& msgs = l.status.error().messages();
  ASSERT_EQ(msgs.size(), 1u) << c.source;
  EXPECT_EQ(msgs[0].message, c.message) << c.source;
  EXPECT_EQ(range_of(l, msgs[0].start), c.at) << c.source;
}

TEST(Lexer, Errors) {
  // Delimiter errors point at the token that exposes the problem. In `{ ( [] }` the brace at byte
  // 7 meets the still open `(`, so the closer is reported. In `fn f() { (` nothing closes, and the
  // innermost opener at byte 9 is reported, not the brace at 7. Invalid UTF-8 is reported over one
  // byte, even where a longer sequence is at fault. The source with a zero byte is built with an
  // explicit length, as a plain C string would end there.
  const ErrorCase cases[] = {
      {"a \"abc", "unterminated double quote string", "2..6"},
      {"b\"x\\\"", "unterminated double quote string", "0..5"},
      {"'\\n", "unterminated character literal", "0..3"},
      {"x '", "unterminated character literal", "2..3"},
      {"''", "empty character literal", "0..2"},
      {"'ab'", "character literal may only contain one codepoint", "0..4"},
      {"'1x", "lifetimes cannot start with a number", "0..3"},
      {"a /* /* */", "unterminated block comment", "2..10"},
      {"r#\"x\"", "unterminated raw string", "0..5"},
      {"r##\"x\"#", "unterminated raw string", "0..7"},
      {"r# x", "found invalid character; only `#` is allowed in raw string delimitation", "0..3"},
      {"r#self", "`self` cannot be a raw identifier", "0..6"},
      {"f(a]", "mismatched closing delimiter: `]`", "3..4"},
      {"a )", "unexpected closing delimiter: `)`", "2..3"},
      {"{ ( [] }", "mismatched closing delimiter: `}`", "7..8"},
      {"fn f() { (", "unclosed delimiter", "9..10"},
      {"a ` b", "unknown start of token: `", "2..3"},
      {"a \\", "unknown start of token: \\", "2..3"},
      {std::string("a\0b", 3), "unknown start of token: \\u{0}", "1..2"},
      {"\xE2\x82\xAC", "unknown start of token: \xE2\x82\xAC", "0..3"},
      {"foo\"x\"", "prefix `foo` is unknown", "0..3"},
      {"0x", "no valid digits found for number", "0..2"},
      {"1e+", "expected at least one digit in exponent", "0..3"},
      {"x\xEF\xBB\xBF", "unknown start of token: \xEF\xBB\xBF", "1..4"},
      {"x = \xFF;", "invalid UTF-8 in source", "4..5"},
      {"\"\xC3\"", "invalid UTF-8 in source", "1..2"},
      {"\xED\xA0\x80", "invalid UTF-8 in source", "0..1"},  // a surrogate
      {"\xC0\x80", "invalid UTF-8 in source", "0..1"},      // overlong
      {"a\xF0\x9F", "invalid UTF-8 in source", "1..2"},     // truncated
  };
  for (const auto& c : cases) {
    Lexed l;
    // A failed ASSERT inside the helper returns from the helper alone. This wrapper ends the test
    // as well, before `messages()[0]` is read from a status that may hold no error.
    ASSERT_NO_FATAL_FAILURE(lex_to_one_error(c, l));
    const auto& msgs = l.status.error().messages();
    // A lexer error uses one handle for both ends of its message, not two handles with equal
    // ranges.
    EXPECT_EQ(msgs[0].start, msgs[0].end) << c.source;
  }
}

// Every error site of the lexer with multi-byte characters at the edges of
// its span: the span starts and ends on character boundaries, covering an
// offending character whole.
TEST(Lexer, ErrorsLieOnCharacterBoundaries) {
  // One more than the 255 hashes a raw string may have. The expected range 0..257 covers the `r`
  // and the 256 hashes, and stops before the quote.
  const std::string hashes(256, '#');
  const ErrorCase cases[] = {
      {"\xC3\xA9 \xE2\x86\x92", "unknown start of token: \xE2\x86\x92", "3..6"},
      {"(\xC3\xA9", "unclosed delimiter", "0..1"},
      {"\xC3\xA9/* \xC3\xA9", "unterminated block comment", "2..7"},
      {"\xC3\xA9)", "unexpected closing delimiter: `)`", "2..3"},
      {"(\xC3\xA9]", "mismatched closing delimiter: `]`", "3..4"},
      {"\xC3\xA9t\xC3\xA9#x", "prefix `\xC3\xA9t\xC3\xA9` is unknown", "0..5"},
      {"r#self\xE2\x86\x92", "`self` cannot be a raw identifier", "0..6"},
      {"\"\xC3\xA9", "unterminated double quote string", "0..3"},
      {"r#\xE2\x86\x92\"x\"#",
       "found invalid character; only `#` is allowed in raw string delimitation", "0..5"},
      {"br#\xF0\x9F\x98\x80",
       "found invalid character; only `#` is allowed in raw string delimitation", "0..7"},
      {"r" + hashes + "\"\xC3\xA9\"" + hashes,
       "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols", "0..257"},
      {"r\"\xC3\xA9", "unterminated raw string", "0..4"},
      {"\xC3\xA9 '", "unterminated character literal", "3..4"},
      {"b'\xC3\xA9\n", "unterminated character literal", "0..4"},
      {"'1\xC3\xA9", "lifetimes cannot start with a number", "0..4"},
      {"'\xC3\xA9\xC3\xA9'", "character literal may only contain one codepoint", "0..6"},
      {"'\xE2\x86\x92\xE2\x86\x92'", "character literal may only contain one codepoint", "0..8"},
      {"''\xC3\xA9", "empty character literal", "0..2"},
      {"\xC3\xA9 0x", "no valid digits found for number", "3..5"},
      {"1e+\xC3\xA9", "expected at least one digit in exponent", "0..3"},
  };
  // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80 exactly for
  // them. In `é` (C3 A9) offset 0 is a boundary and offset 1 is not. The end of the source counts
  // as a boundary, since an exclusive range end may equal the size.
  auto on_boundary = [](const std::string& s, std::uint32_t p) {
    return p >= s.size() || (static_cast<unsigned char>(s[p]) & 0xC0) != 0x80;
  };
  for (const auto& c : cases) {
    Lexed l;
    ASSERT_NO_FATAL_FAILURE(lex_to_one_error(c, l));
    const auto [b, e] = l.ranges[l.status.error().messages()[0].start];
    EXPECT_TRUE(on_boundary(c.source, b) && on_boundary(c.source, e)) << c.source;
  }
}

// What each edition's rules make of a source: the tokens as `dump` shows
// them without spans, or the error as "message@range".
std::string lex_in(std::string_view src, Edition edition) {
  Lexed l;
  l.status = lex(
      src,
      [&l](std::uint32_t b, std::uint32_t e) {
        l.ranges.emplace_back(b, e);
        return static_cast<Span>(l.ranges.size() - 1);
      },
      l.buf, edition);
  // An error replaces the whole token list, even when tokens were lexed before it, so a case
  // expects either tokens or an error. Its range stays in the text, so the table also fixes where
  // each reserved form is reported.
  if (!l.status.ok()) {
    const auto& m = l.status.error().messages()[0];
    return m.message + "@" + range_of(l, m.start);
  }
  std::string out;
  // Cuts at the last `@`, the one `dump` adds before the range, because a token's own text may
  // contain that character.
  for (const std::string& t : dump(l)) out += (out.empty() ? "" : " ") + t.substr(0, t.rfind('@'));
  return out;
}

TEST(Lexer, EditionRules) {
  struct Case {
    const char* source;
    const char* until_2018;  // 2015 and 2018 alike
    const char* in_2021;
    const char* in_2024;  // nullptr: as in 2021
  };
  // The same bytes can change from tokens to an error between editions. `##"x"##;` gives a joint
  // `#`, an alone `#` (a quote follows it), the string, two joint hashes and `;` up to 2021, but
  // one error over 0..7 in 2024, with the semicolon left out. For `a ### b` the 2024 error covers
  // two of the three hashes, 2..4. An unterminated `#"x` reports the plain string error in every
  // edition.
  const Case cases[] = {
      // Prefixes reserved from 2021.
      {"foo#bar", "foo #A bar", "prefix `foo` is unknown@0..3", nullptr},
      {"foo\"x\"", "foo lit\"x\"", "prefix `foo` is unknown@0..3", nullptr},
      {"foo'x'", "foo lit'x'", "prefix `foo` is unknown@0..3", nullptr},
      {"#kind#value", "#A kind #A value", "prefix `kind` is unknown@1..5", nullptr},
      {"'ab#x", "'J ab #A x", "prefix `'ab` is unknown@0..3", nullptr},
      {"'r#1", "'J r #A lit1", "prefix `'r` is unknown@0..2", nullptr},
      // C strings and raw lifetimes from 2021.
      {"c\"x\" cr#\"y\"#", "c lit\"x\" cr #A lit\"y\" #A", "litc\"x\" litcr#\"y\"#", nullptr},
      {"'r#a 'r#fn#b", "'J r #A a 'J r #A fn #A b", "'J r#a 'J r#fn #A b", nullptr},
      {"'r#self", "'J r #A self", "`self` cannot be a raw lifetime@0..7", nullptr},
      // Guarded strings and runs of `#` reserved in 2024.
      {"#\"x\"#", "#A lit\"x\" #A", "#A lit\"x\" #A", "invalid string literal@0..5"},
      {"##\"x\"##;", "#J #A lit\"x\" #J #J ;A", "#J #A lit\"x\" #J #J ;A",
       "invalid string literal@0..7"},
      {"a ### b", "a #J #J #A b", "a #J #J #A b", "reserved multi-hash token is forbidden@2..4"},
      {"#\"x", "unterminated double quote string@1..3", "unterminated double quote string@1..3",
       nullptr},
      // The same in every edition: the keywords of later editions lex as
      // identifiers, and a single `#` before attributes and raw strings stays.
      {"async await dyn try gen r#gen", "async await dyn try gen r#gen",
       "async await dyn try gen r#gen", nullptr},
      {"# [a] #![b] r#\"x\"# br##\"y\"## b'z' r#x",
       "#A [ a ] #J !A [ b ] litr#\"x\"# litbr##\"y\"## litb'z' r#x",
       "#A [ a ] #J !A [ b ] litr#\"x\"# litbr##\"y\"## litb'z' r#x", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lex_in(c.source, Edition::Rust2015), c.until_2018) << c.source;
    EXPECT_EQ(lex_in(c.source, Edition::Rust2018), c.until_2018) << c.source;
    EXPECT_EQ(lex_in(c.source, Edition::Rust2021), c.in_2021) << c.source;
    // The null test has to come first, since a null `in_2024` stands for the 2021 expectation and
    // cannot be compared as text.
    EXPECT_EQ(lex_in(c.source, Edition::Rust2024), c.in_2024 ? c.in_2024 : c.in_2021) << c.source;
  }
}

TEST(Lexer, DeepNestingIsIterative) {
  // Deep enough that a lexer using one call frame per nesting level would be expected to run out
  // of an ordinary thread stack.
  constexpr int kDepth = 100000;
  const std::string src = std::string(kDepth, '(') + "x" + std::string(kDepth, ')');
  const Lexed l = lex_source(src);
  ASSERT_TRUE(l.status.ok());
  ASSERT_EQ(l.buf.size(), static_cast<std::uint32_t>(kDepth + 1));
  // Every group holds all the tokens after it, so they all end at the buffer's size. Closers add
  // no tokens, which is why the count above is the depth plus one for `x`.
  for (std::uint32_t i = 0; i < kDepth; ++i) ASSERT_EQ(l.buf.tokens[i].end, l.buf.size());
  const Token& inner = l.buf.tokens[kDepth - 1];
  // The innermost `(` is at byte 99999, `x` at 100000 and the closer at 100001, so the exclusive
  // end is 100002, or `kDepth + 2`.
  EXPECT_EQ(range_of(l, inner.span),
            std::to_string(kDepth - 1) + ".." + std::to_string(kDepth + 2));

  const Lexed unclosed = lex_source(std::string(kDepth, '['));
  ASSERT_FALSE(unclosed.status.ok());
  EXPECT_EQ(unclosed.status.error().messages()[0].message, "unclosed delimiter");

  std::string comment;
  for (int i = 0; i < kDepth; ++i) comment += "/*";
  for (int i = 0; i < kDepth; ++i) comment += "*/";
  const Lexed c = lex_source(comment + " y");
  ASSERT_TRUE(c.status.ok());
  EXPECT_EQ(dump(c), Dump{"y@" + std::to_string(comment.size() + 1) + ".." +
                          std::to_string(comment.size() + 2)});
}

// Lexing grows linearly with the source, up to ten megabytes.
TEST(Lexer, TenMegabytesLexInLinearTime) {
  const std::string unit =
      "pub struct S<'a> { /// doc\n field: &'a str, n: [u8; 0x10], s: r#\"q\"#, f: 1.5e3 }\n";
  // Whole units are appended until the size is reached, so the text may run past `bytes` by less
  // than one unit and is never cut inside a token.
  const auto source = [&](std::size_t bytes) {
    std::string src;
    while (src.size() < bytes) src += unit;
    return src;
  };
  // The returned closure holds a reference to `src`, so the string must outlive it; passing a
  // temporary would leave the reference dangling. The span callback returns the start offset and
  // stores nothing, which keeps the growth of a range table out of the measurement.
  const auto lexes = [](const std::string& src) {
    return [&src] {
      TokenBuffer buf;
      const Status st = lex(
          src, [](std::uint32_t b, std::uint32_t) { return b; }, buf);
      ASSERT_TRUE(st.ok());
      // Makes sure the timed work really produced tokens: at least about one for every ten bytes.
      EXPECT_GT(buf.size(), src.size() / 10);
    };
  };
  const std::string large = source(10u << 20);
  // `grows_linearly` assumes that its two inputs differ by the factor `kGrowth`, so the small size
  // is derived from the large one instead of being written out.
  const std::string small = source((10u << 20) / zelk::testing::kGrowth);
  EXPECT_TRUE(zelk::testing::grows_linearly(lexes(small), lexes(large)));

  // One huge unterminated literal fails without scanning quadratically.
  const auto unterminated = [](std::size_t bytes) {
    // Unlike `lexes`, this closure owns its text, because the string is built here and would be
    // gone once the outer lambda returns.
    return [text = "\"" + std::string(bytes, 'x')] {
      TokenBuffer buf;
      EXPECT_FALSE(lex(
                       text, [](std::uint32_t b, std::uint32_t) { return b; }, buf)
                       .ok());
    };
  };
  EXPECT_TRUE(zelk::testing::grows_linearly(unterminated((10u << 20) / zelk::testing::kGrowth),
                                            unterminated(10u << 20)));
}

TEST(Lexer, IdentifierRules) {
  EXPECT_TRUE(is_valid_ident("a"));
  EXPECT_TRUE(is_valid_ident("_a"));
  EXPECT_TRUE(is_valid_ident("__"));
  EXPECT_TRUE(is_valid_ident("x1"));
  EXPECT_TRUE(is_valid_ident("\xC3\xA9t\xC3\xA9"));  // été
  EXPECT_TRUE(is_valid_ident("a\xCC\x81"));          // a + combining acute
  EXPECT_TRUE(is_valid_ident("x\xD9\xA3"));          // x + Arabic-Indic digit three
  EXPECT_FALSE(is_valid_ident(""));
  // A lone `_` is refused although `_` may start an identifier, as `_a` and `__` show;
  // `is_valid_ident` is therefore more than a check of each character.
  EXPECT_FALSE(is_valid_ident("_"));
  EXPECT_FALSE(is_valid_ident("1a"));
  EXPECT_FALSE(is_valid_ident("a-b"));
  EXPECT_FALSE(is_valid_ident("r#a"));
  EXPECT_FALSE(is_valid_ident("\xCC\x81"));          // combining mark cannot start
  EXPECT_FALSE(is_valid_ident("\xF0\x9F\x98\x80"));  // emoji
  EXPECT_FALSE(is_valid_ident("a\xFF"));             // not UTF-8

  EXPECT_TRUE(is_ident_start(U'\u00E9'));
  EXPECT_FALSE(is_ident_start(U'\u00B7'));
  EXPECT_TRUE(is_ident_continue(U'\u00B7'));  // middle dot continues only
  EXPECT_FALSE(is_ident_start(U'2'));
  EXPECT_TRUE(is_ident_continue(U'2'));
  EXPECT_TRUE(is_ident_start(U'_'));
  EXPECT_FALSE(is_ident_continue(U'\u2028'));
  EXPECT_TRUE(is_ident_start(U'\U00020000'));  // CJK extension B

  // `is_keyword` takes no edition, so words that became keywords later, such as `async` and `dyn`,
  // count here regardless, as do reserved words such as `abstract`. The match is on the whole word
  // and on case: `fn` and `self` are keywords, `Fn` and `selfish` are not.
  for (const char* kw : {"fn", "struct", "Self", "self", "async", "await", "dyn", "try", "yield",
                         "abstract", "become", "crate", "super", "where", "macro"}) {
    EXPECT_TRUE(is_keyword(kw)) << kw;
  }
  for (const char* w : {"union", "raw", "default", "Fn", "selfish", "_", "macro_rules", ""}) {
    EXPECT_FALSE(is_keyword(w)) << w;
  }
  for (const char* ok : {"type", "fn", "async", "match", "union", "x"}) {
    EXPECT_TRUE(can_be_raw_ident(ok)) << ok;
  }
  // Being a keyword does not decide this: `fn` may be raw, while the path keywords may not. `_`,
  // the empty string and `1` fail too, though `is_keyword` is false for the first two.
  for (const char* no : {"crate", "self", "super", "Self", "_", "", "1"}) {
    EXPECT_FALSE(can_be_raw_ident(no)) << no;
  }
}

TEST(Lexer, DecodeStringLiteral) {
  // Pairs the literal as written in Rust, quotes included, with its decoded bytes. The value
  // containing a zero byte is given its length of 7, or it would be cut at the zero. A backslash
  // before a line end drops the line end and the whitespace after it, while raw strings keep their
  // backslashes as they are.
  const std::pair<std::string, std::string> good[] = {
      {"\"\"", ""},
      {"\"plain /users/:id\"", "plain /users/:id"},
      {"\"\\n\\r\\t\\\\\\0\\'\\\"\"", std::string("\n\r\t\\\0'\"", 7)},
      {"\"\\x41\\x7F\"", "A\x7F"},
      {"\"\\u{48}\\u{e9}\\u{1F600}\\u{10_FFFF}\"", "H\xC3\xA9\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
      // One escape of each UTF-8 length, between plain characters.
      {"\"a\\u{7F}b\\u{7FF}c\\u{20AC}d\\u{10000}e\"",
       "a\x7F"
       "b\xDF\xBF"
       "c\xE2\x82\xAC"
       "d\xF0\x90\x80\x80"
       "e"},
      {"\"a\\\n   \t b\"", "ab"},
      {"\"a\\\r\n  b\"", "ab"},
      {"\"\xC3\xA9\"", "\xC3\xA9"},
      {"r\"a\\n\"", "a\\n"},
      {"r#\"say \"hi\"\"#", "say \"hi\""},
      {"r##\"\"#\"##", "\"#"},
  };
  for (const auto& [text, value] : good) {
    // Starts non-empty to show that decoding replaces the old contents; appending would already
    // fail on the empty literal.
    std::string v = "stale";
    EXPECT_TRUE(decode_string_literal(text, v)) << text;
    EXPECT_EQ(v, value) << text;
  }
  for (const char* bad : {"b\"x\"", "br\"x\"", "c\"x\"", "\"x\"suffix", "r\"x\"s", "r#\"x\"", "'a'",
                          "\"\\x80\"", "\"\\u{D800}\"", "\"\\u{110000}\"", "\"\\u{}\"", "\"\\q\"",
                          "\"\\u41\"", "\"", "x", "\"a\"b\"", "r#\"x\"##", "1",
                          // `\` then a carriage return not ending a line.
                          "\"a\\\rb\"", "\"a\\\r\""}) {
    std::string v;
    EXPECT_FALSE(decode_string_literal(bad, v)) << bad;
  }
}

}  // namespace
}  // namespace zelk
