// Helper attributes: selection, the argument-list loop, keyword-value entries,
// flags and merging, with a record shaped like the extractor container's and
// the FromRef field record.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "attr_parsing/attr_parsing.hpp"
#include "from_ref/from_ref.hpp"
#include "lexer/lexer.hpp"
#include "macro_fragments.hpp"
#include "syntax/parse.hpp"
#include "zelk-expand/diagnostics.hpp"
#include "zelk-expand/source_file.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk {
namespace {

using attr_parsing::Slot;
using expand_tool::SourceFile;

namespace kw {
// The keywords have a namespace of their own so that inside TestAttrs `kw::via` is the type while
// `via` is the field.
ZELK_CUSTOM_KEYWORD(via);
ZELK_CUSTOM_KEYWORD(rejection);
ZELK_CUSTOM_KEYWORD(state);
}  // namespace kw

// The text has the spacing to_string puts between tokens, which is why expected records read `a ::
// B < C >`.
std::string text_of(const TokenRange& r) {
  return to_string(*r.buf, r.begin, r.end);
}

// via(Path), rejection(Path), state(Type), in this order.
struct TestAttrs {
  // A slot stays empty until its keyword is read; then it holds the keyword, whose span a repeat
  // error needs, beside the value.
  Slot<kw::via, Path> via;
  Slot<kw::rejection, Path> rejection;
  Slot<kw::state, Type> state;

  Status parse(ParseStream& in) {
    return attr_parsing::parse_argument_list(in, [&](Lookahead& la) -> Status {
      if (la.peek<kw::via>()) return attr_parsing::parse_parenthesized_attribute(in, via);
      if (la.peek<kw::rejection>()) {
        return attr_parsing::parse_parenthesized_attribute(in, rejection);
      }
      if (la.peek<kw::state>()) return attr_parsing::parse_parenthesized_attribute(in, state);
      // Reached only when all three peeks failed, so the message names all three, in the order
      // they were tried above.
      return la.error();
    });
  }
  // Merges a later attribute's record into this one. The slots go in field order and the first
  // repeat returns, so when both `state` and `rejection` are repeated the error names `rejection`,
  // even if `state` stands first in the source.
  Status combine(TestAttrs&& later) {
    ZELK_TRY(attr_parsing::combine_attribute(via, std::move(later.via)));
    ZELK_TRY(attr_parsing::combine_attribute(rejection, std::move(later.rejection)));
    return attr_parsing::combine_attribute(state, std::move(later.state));
  }

  // Prints the filled slots in field order, not source order: `state(S), via(A)` gives
  // `via=A;state=S;`.
  std::string describe() const {
    std::string s;
    if (via) s += "via=" + text_of(via->value.range) + ";";
    if (rejection) s += "rejection=" + text_of(rejection->value.range) + ";";
    if (state) s += "state=" + text_of(state->value.range) + ";";
    return s;
  }
};

// Reads one `via(...)` and stops, leaving the rest to the top-level check.
struct StopsEarly {
  Slot<kw::via, Path> via;
  Status parse(ParseStream& in) {
    // Success without reading anything: `#[t(x)]` leaves `x` in the stream, for parse_attrs to
    // find.
    if (!attr_parsing::peek_keyword<kw::via>(in)) return {};
    return attr_parsing::parse_parenthesized_attribute(in, via);
  }
  // Overwrites instead of merging. The sources run with this record have one attribute each, so no
  // earlier entry is lost.
  Status combine(StopsEarly&& later) {
    via = std::move(later.via);
    return {};
  }
  std::string describe() const { return via ? "via=" + text_of(via->value.range) + ";" : ""; }
};

// What one run gave. On success only `record` is filled, after a parse_attrs error only `message`
// and `at`; if the source did not lex or parse as an item, all three strings stay empty.
struct Outcome {
  bool ok = false;
  std::string record;  // describe() on success
  std::string message;
  std::string at;  // line:col-line:col of the error
};

// Parses `source` as one item and runs parse_attrs(name, its attributes) into
// an R.
// `fragments`: the source is in the notation of macro_fragments.hpp (`$(...)`
// an invisible group, `$crate`).
template <class R>
Outcome run(std::string_view source, std::string_view name = "t", bool fragments = false) {
  SourceFile file("t.rs", std::string(source));
  auto buf = std::make_shared<TokenBuffer>();
  // Turns the lexer's offsets into spans of this file, so that an error can be mapped back to a
  // line and column.
  auto spans = [&](std::uint32_t b, std::uint32_t e) { return file.make_span(b, e); };
  Status lexed = Status();
  if (fragments) {
    // lex_with_fragments answers with a truth value, not a Status, so its failure is turned into
    // an error for the checks below.
    if (!testing::lex_with_fragments(file.text(), spans, *buf)) lexed = Error::at(0, "lex");
  } else {
    lexed = lex(file.text(), spans, *buf);
  }
  EXPECT_TRUE(lexed.ok()) << source;
  Span call_site = file.make_span(0, 0);
  auto item = parse_item_from(*buf, call_site);
  EXPECT_TRUE(item.ok()) << source;
  Outcome o;
  // EXPECT_TRUE records a failure but does not leave the function; without this return a failed
  // `item` would be dereferenced below.
  if (!lexed.ok() || !item.ok()) return o;
  R record;
  Status r = attr_parsing::parse_attrs(name, item->attrs, record);
  if (r.ok()) {
    o.ok = true;
    o.record = record.describe();
    return o;
  }
  // Only the first diagnostic is kept below, so a second message would go unnoticed without this
  // check.
  EXPECT_EQ(r.error().messages().size(), 1u) << source;
  auto ds = expand_tool::diagnostics_of(r.error(), file);
  o.message = ds[0].message;
  o.at = expand_tool::line_col_range(ds[0], file);
  return o;
}

// A source that must be accepted and the describe() text it must give; an empty text means that no
// slot was filled.
struct Accepted {
  const char* source;
  const char* record;
};

// The rows vary separators, order, delimiters, the shape of values and which attributes are
// selected. Commas are optional between entries: the fourth row has none between `via(A)` and
// `rejection(B)` but one after the last, and passes.
TEST(ParseAttrs, AcceptedArgumentLists) {
  const Accepted cases[] = {
      {"struct S;", ""},
      {"#[t()] struct S;", ""},
      {"#[t(via(A))] struct S;", "via=A;"},
      {"#[t(via(A) rejection(B),)] struct S;", "via=A;rejection=B;"},
      {"#[t(state(S), via(a::B<C>), rejection(::r::R))] struct S;",
       "via=a :: B < C >;rejection=:: r :: R;state=S;"},
      {"#[t(state(&'a [u8]))] struct S;", "state=& 'a [u8];"},
      {"#[t(state(Vec<(A, B)>))] struct S;", "state=Vec < (A , B) >;"},
      // Settings spread over several attributes merge.
      {"#[t(via(A))] #[t(rejection(B))] #[t()] #[t(state(C))] struct S;",
       "via=A;rejection=B;state=C;"},
      // All three delimiters read alike.
      {"#[t[via(A)]] #[t{rejection(B)}] struct S;", "via=A;rejection=B;"},
      // Other attributes are not looked at, even malformed for our grammar.
      {"#[derive(X)] #[doc = \"x\"] #[other(via(A), via(B))] #[t(via(A))] struct S;", "via=A;"},
      // Only the exact single identifier is selected.
      {"#[::t(foo)] #[a::t(foo)] #[t::t(foo)] #[tt(foo)] struct S;", ""},
  };
  for (const auto& c : cases) {
    Outcome o = run<TestAttrs>(c.source);
    EXPECT_TRUE(o.ok) << c.source << ": " << o.message << " at " << o.at;
    EXPECT_EQ(o.record, c.record) << c.source;
  }
}

// A source that must be refused, with the exact message and position. Columns count from 1 and the
// end is exclusive: `foo` in `#[t(foo)]` is `1:5-1:8`.
struct Rejected {
  const char* source;
  const char* message;
  const char* at;
};

// Input that runs out is reported at the closing delimiter: in `#[t(via)]` that is column 8. A
// value ends where its own grammar does, so in `state(u8, u16)` the type is `u8` and the comma, at
// column 13, is the unexpected token.
TEST(ParseAttrs, ErrorsAndTheirPositions) {
  const Rejected cases[] = {
      // Shapes of the attribute.
      {"#[t] struct S;", "expected attribute arguments in parentheses: #[t(...)]", "1:3-1:4"},
      {"#[t = \"x\"] struct S;", "expected parentheses: #[t(...)]", "1:5-1:6"},
      // Look-ahead errors list the candidates in testing order.
      {"#[t(foo)] struct S;", "expected one of: `via`, `rejection`, `state`", "1:5-1:8"},
      {"#[t(via(A),, rejection(B))] struct S;", "expected one of: `via`, `rejection`, `state`",
       "1:12-1:13"},
      {"#[t(, via(A))] struct S;", "expected one of: `via`, `rejection`, `state`", "1:5-1:6"},
      {"#[t(\"lit\")] struct S;", "expected one of: `via`, `rejection`, `state`", "1:5-1:10"},
      // A keyword without its parentheses.
      {"#[t(via)] struct S;", "unexpected end of input, expected parentheses", "1:8-1:9"},
      {"#[t{via}] struct S;", "unexpected end of input, expected parentheses", "1:8-1:9"},
      {"#[t(via, rejection(B))] struct S;", "expected parentheses", "1:8-1:9"},
      {"#[t(state = S)] struct S;", "expected parentheses", "1:11-1:12"},
      {"#[t(via[A])] struct S;", "expected parentheses", "1:8-1:11"},
      // Tokens after the value inside the parentheses.
      {"#[t(via(A B))] struct S;", "unexpected token, expected `)`", "1:11-1:12"},
      {"#[t(state(u8, u16))] struct S;", "unexpected token, expected `)`", "1:13-1:14"},
      // ... are reported only once the whole list parsed; a later error wins.
      {"#[t(via(A B), foo)] struct S;", "expected one of: `via`, `rejection`, `state`",
       "1:15-1:18"},
      {"#[t(via(A B), via(C))] struct S;", "`via` specified more than once", "1:15-1:18"},
      // The first leftover is the one reported.
      {"#[t(via(A B), rejection(C D))] struct S;", "unexpected token, expected `)`", "1:11-1:12"},
      // Repeats within one attribute, at the later keyword.
      {"#[t(via(A), via(B))] struct S;", "`via` specified more than once", "1:13-1:16"},
      {"#[t(state(A) state(B))] struct S;", "`state` specified more than once", "1:14-1:19"},
      // Repeats across attributes, at the keyword in the later attribute.
      {"#[t(via(A))]\n#[t(via(B))] struct S;", "`via` specified more than once", "2:5-2:8"},
      {"#[t(rejection(A))] #[t(via(B), rejection(C))] struct S;",
       "`rejection` specified more than once", "1:32-1:41"},
      // Several repeats in one later attribute: the first in field order.
      {"#[t(state(A), rejection(A))] #[t(state(B), rejection(B))] struct S;",
       "`rejection` specified more than once", "1:44-1:53"},
      // Only the first bad attribute is reported.
      {"#[t(foo)] #[t] #[t(via)] struct S;", "expected one of: `via`, `rejection`, `state`",
       "1:5-1:8"},
      {"#[t = 1] #[t(foo)] struct S;", "expected parentheses: #[t(...)]", "1:5-1:6"},
  };
  // These are all EXPECT checks, so a failing row does not keep the later rows from running.
  for (const auto& c : cases) {
    Outcome o = run<TestAttrs>(c.source);
    EXPECT_FALSE(o.ok) << c.source;
    EXPECT_EQ(o.message, c.message) << c.source;
    EXPECT_EQ(o.at, c.at) << c.source;
  }
}

// Arguments made by a macro: invisible groups around values, keywords or
// whole items are looked into; messages and positions are those of the
// tokens inside.
TEST(ParseAttrs, MacroFragmentsInArguments) {
  // Positions count the characters of the `$(...)` notation too: in `#[t($(foo))]` the name starts
  // at column 7, after the `$(`.
  const Accepted accepted[] = {
      {"#[t(via($(Json)))] struct S;", "via=Json;"},
      {"#[t(via($(a::B<C>)), state($(&'static $(dyn A + B))))] struct S;",
       "via=a :: B < C >;state=& 'static dyn A + B;"},
      {"#[t(rejection($($(R))))] struct S;", "rejection=R;"},
      {"#[t(via($crate::Json), rejection($($crate::R)))] struct S;",
       "via=$crate :: Json;rejection=$crate :: R;"},
      {"#[t($(via(A)), $(rejection(B)))] struct S;", "via=A;rejection=B;"},
      {"#[t($(via)(A) $(,) state(S))] struct S;", "via=A;state=S;"},
  };
  for (const auto& c : accepted) {
    // The name `t` is the default, but it has to be spelled out to reach the third argument, which
    // selects the fragment lexer.
    Outcome o = run<TestAttrs>(c.source, "t", true);
    EXPECT_TRUE(o.ok) << c.source << ": " << o.message << " at " << o.at;
    EXPECT_EQ(o.record, c.record) << c.source;
  }
  // An empty group counts as no token at all: `via($())` runs out at the parenthesis that closes
  // `via`, column 12. Groups do not shield a repeat either: the second `via` is found inside its
  // group, at column 15.
  const Rejected rejected[] = {
      {"#[t($(foo))] struct S;", "expected one of: `via`, `rejection`, `state`", "1:7-1:10"},
      {"#[t(via($(A B)))] struct S;", "unexpected token, expected `)`", "1:13-1:14"},
      {"#[t(via($()))] struct S;", "unexpected end of input, expected identifier", "1:12-1:13"},
      {"#[t(via($(1)))] struct S;", "expected identifier", "1:11-1:12"},
      {"#[t(via(A), $(via(B)))] struct S;", "`via` specified more than once", "1:15-1:18"},
  };
  for (const auto& c : rejected) {
    Outcome o = run<TestAttrs>(c.source, "t", true);
    EXPECT_FALSE(o.ok) << c.source;
    EXPECT_EQ(o.message, c.message) << c.source;
    EXPECT_EQ(o.at, c.at) << c.source;
  }
}

TEST(ParseAttrs, ValueIsParsedBeforeTheDuplicateCheck) {
  // A malformed repeated value reports the parser's error inside its
  // parentheses, not the repetition.
  Outcome o = run<TestAttrs>("#[t(via(A), via(,))] struct S;");
  EXPECT_FALSE(o.ok);
  // Only the difference is checked, since the wording comes from the path parser. The position
  // below tells the two apart as well: the comma is at column 17, the repeated keyword at column
  // 13.
  EXPECT_NE(o.message, "`via` specified more than once");
  EXPECT_EQ(o.at, "1:17-1:18");
  // An empty value runs out at the closing parenthesis of the keyword.
  o = run<TestAttrs>("#[t(via())] struct S;");
  EXPECT_FALSE(o.ok);
  // rfind limited to position 0 is a prefix test; what the path parser expected may follow.
  EXPECT_EQ(o.message.rfind("unexpected end of input", 0), 0u) << o.message;
  EXPECT_EQ(o.at, "1:9-1:10");
}

// StopsEarly returns success with tokens still in the stream, so here it is parse_attrs itself
// that must refuse what is left of the argument list.
TEST(ParseAttrs, TopLevelLeftoversAfterAnEarlyStop) {
  const Rejected cases[] = {
      {"#[t(via(A) x)] struct S;", "unexpected token", "1:12-1:13"},
      {"#[t(x)] struct S;", "unexpected token", "1:5-1:6"},
      // The leftover inside the keyword's parentheses comes first.
      {"#[t(via(A B) x)] struct S;", "unexpected token, expected `)`", "1:11-1:12"},
  };
  for (const auto& c : cases) {
    Outcome o = run<StopsEarly>(c.source);
    EXPECT_FALSE(o.ok) << c.source;
    EXPECT_EQ(o.message, c.message) << c.source;
    EXPECT_EQ(o.at, c.at) << c.source;
  }
  // With nothing left over, stopping after one entry is no error.
  Outcome o = run<StopsEarly>("#[t(via(A))] struct S;");
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.record, "via=A;");
}

// Runs the FromRef field record, whose keyword is a flag. With a single candidate the message is
// plainly `expected ...`, without `one of`. A flag takes no parentheses, so `skip(x)` fails at the
// group, columns 16 to 19.
TEST(ParseAttrs, FlagsOfTheFromRefFamily) {
  const Rejected errors[] = {
      {"#[from_ref(skip)] #[from_ref(skip)] struct S;", "`skip` specified more than once",
       "1:30-1:34"},
      {"#[from_ref(foo)] struct S;", "expected `skip`", "1:12-1:15"},
      {"#[from_ref(skip,, skip)] struct S;", "expected `skip`", "1:17-1:18"},
      {"#[from_ref(skip(x))] struct S;", "expected `skip`", "1:16-1:19"},
      {"#[from_ref] struct S;", "expected attribute arguments in parentheses: #[from_ref(...)]",
       "1:3-1:11"},
  };
  // run() calls describe() on its record; only the error matters here, so the same steps are done
  // without it. A failed ASSERT ends the whole test, not just the row.
  for (const auto& c : errors) {
    SourceFile file("t.rs", c.source);
    auto buf = std::make_shared<TokenBuffer>();
    ASSERT_TRUE(lex(
                    file.text(),
                    [&](std::uint32_t b, std::uint32_t e) { return file.make_span(b, e); }, *buf)
                    .ok());
    auto item = parse_item_from(*buf, file.make_span(0, 0));
    ASSERT_TRUE(item.ok()) << c.source;
    from_ref::FieldAttrs record;
    Status r = attr_parsing::parse_attrs("from_ref", item->attrs, record);
    ASSERT_FALSE(r.ok()) << c.source;
    auto ds = expand_tool::diagnostics_of(r.error(), file);
    EXPECT_EQ(ds[0].message, c.message) << c.source;
    EXPECT_EQ(expand_tool::line_col_range(ds[0], file), c.at) << c.source;
  }
  // A repeated flag in one attribute keeps the later one, without an error.
  SourceFile file("t.rs", "#[from_ref(skip skip,)] struct S;");
  auto buf = std::make_shared<TokenBuffer>();
  ASSERT_TRUE(
      lex(
          file.text(), [&](std::uint32_t b, std::uint32_t e) { return file.make_span(b, e); }, *buf)
          .ok());
  auto item = parse_item_from(*buf, file.make_span(0, 0));
  ASSERT_TRUE(item.ok());
  from_ref::FieldAttrs record;
  ASSERT_TRUE(attr_parsing::parse_attrs("from_ref", item->attrs, record).ok());
  ASSERT_TRUE(record.skip.has_value());
  // Offsets count from 0 with the end exclusive: the first `skip` is 11 to 15 and the second 16 to
  // 20, so this is the later one.
  EXPECT_EQ(file.range(record.skip->span), (std::pair<std::uint32_t, std::uint32_t>{16, 20}));
}

// Reads three tokens from one stream, so each step depends on those before it: `via` is at 0 to 3,
// `r#via` at 4 to 9 and `state` at 10 to 15.
TEST(Keywords, PeekParseAndTokens) {
  SourceFile file("t.rs", "via r#via state");
  auto buf = std::make_shared<TokenBuffer>();
  ASSERT_TRUE(
      lex(
          file.text(), [&](std::uint32_t b, std::uint32_t e) { return file.make_span(b, e); }, *buf)
          .ok());
  // An empty span just past the 15 characters; the stream reports it when the input runs out, as
  // the last parse below checks.
  Span end = file.make_span(15, 15);
  ParseContext ctx(*buf);
  ParseStream in = ctx.stream(end);

  // Peeking consumes nothing: both tests look at the same `via`, and parse_keyword can still read
  // it.
  EXPECT_TRUE(attr_parsing::peek_keyword<kw::via>(in));
  EXPECT_FALSE(attr_parsing::peek_keyword<kw::state>(in));
  auto via = attr_parsing::parse_keyword<kw::via>(in);
  ASSERT_TRUE(via.ok());
  EXPECT_EQ(file.range(via->span), (std::pair<std::uint32_t, std::uint32_t>{0, 3}));
  Ident id = attr_parsing::keyword_ident(*via);
  EXPECT_EQ(id.name, "via");
  EXPECT_FALSE(id.raw);
  EXPECT_EQ(id.span, via->span);

  // A raw identifier is not the keyword.
  EXPECT_FALSE(attr_parsing::peek_keyword<kw::via>(in));
  auto bad = attr_parsing::parse_keyword<kw::via>(in);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().messages()[0].message, "expected `via`");
  // The error covers the whole token, its `r#` prefix included.
  EXPECT_EQ(file.range(bad.error().messages()[0].start),
            (std::pair<std::uint32_t, std::uint32_t>{4, 9}));
  // The failed parse left the stream at `r#via`, which has to be stepped over before `state` can
  // be read.
  in.advance();
  ASSERT_TRUE(attr_parsing::parse_keyword<kw::state>(in).ok());
  auto eof = attr_parsing::parse_keyword<kw::state>(in);
  ASSERT_FALSE(eof.ok());
  EXPECT_EQ(eof.error().messages()[0].message, "unexpected end of input, expected `state`");
  EXPECT_EQ(eof.error().messages()[0].start, end);

  // `display` carries the backquotes that messages show; `text` is the bare word.
  EXPECT_EQ(kw::rejection::display, "`rejection`");
  EXPECT_EQ(kw::rejection::text, "rejection");
}

// Merges slots built by hand, without a parser. The span numbers serve only to tell which entry
// was kept and which one an error points at.
TEST(Combine, SlotsKeepTheFirstEntry) {
  using ViaSlot = Slot<kw::via, Path>;
  using ViaEntry = attr_parsing::Entry<kw::via, Path>;
  ViaSlot slot;
  Path a;
  a.segments.push_back({});
  a.segments[0].ident.name = "A";
  // A copy, so that the two paths differ only in the name of their one segment.
  Path b = a;
  b.segments[0].ident.name = "B";

  // Three merges succeed: empty into empty, an entry into empty, and empty into an entry. The last
  // must leave the entry alone, which the checks on `slot` further down confirm.
  ASSERT_TRUE(attr_parsing::combine_attribute(slot, ViaSlot{}).ok());
  EXPECT_FALSE(slot.has_value());
  ASSERT_TRUE(attr_parsing::combine_attribute(slot, ViaSlot{ViaEntry{{7}, a}}).ok());
  ASSERT_TRUE(attr_parsing::combine_attribute(slot, ViaSlot{}).ok());
  // Both sides hold an entry, so this one fails. The error points at the later keyword, span 9,
  // while the slot still has span 7 and the path `A`.
  Status s = attr_parsing::combine_attribute(slot, ViaSlot{ViaEntry{{9}, b}});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().messages()[0].message, "`via` specified more than once");
  EXPECT_EQ(s.error().messages()[0].start, 9u);
  EXPECT_EQ(slot->keyword.span, 7u);
  EXPECT_EQ(slot->value.segments[0].ident.name, "A");

  // Takes the value out and leaves the keyword behind; `slot` is moved from and not read again.
  auto value = attr_parsing::second(std::move(slot));
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->segments[0].ident.name, "A");
  EXPECT_FALSE(attr_parsing::second(Slot<kw::via, Path>{}).has_value());

  // Flags have no value and merge through a function of their own, with the same rule: the error
  // is at the later span, 5, and the earlier flag, 3, stays. Within one attribute it is the other
  // way round: a repeated flag is accepted and the later one kept.
  Optional<from_ref::kw::skip> flag;
  ASSERT_TRUE(attr_parsing::combine_unary_attribute(flag, Optional<from_ref::kw::skip>{{3}}).ok());
  Status f = attr_parsing::combine_unary_attribute(flag, Optional<from_ref::kw::skip>{{5}});
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error().messages()[0].message, "`skip` specified more than once");
  EXPECT_EQ(f.error().messages()[0].start, 5u);
  EXPECT_EQ(flag->span, 3u);
}

}  // namespace
}  // namespace zelk
