// The parser's short paths (a type that is one name, plain `pub`, fields
// without attributes, the peeks that look at one token) against the trees
// the general paths build: every case is parsed and its whole tree, or its
// errors with their spans, compared with a dump of what the general reading
// gives. The cases sit on both sides of each short path's test: inputs that
// take it, and near ones that must fall back (`$crate`, raw names, `Self`,
// qualified paths, `dyn`/`impl` bounds, invisible groups, lifetimes, const
// arguments, a name followed by `<`, `::`, `(`, `!` or `+`).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "macro_fragments.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_stream.hpp"
#include "tokens/token.hpp"
#include "tree_dump.hpp"

namespace zelk {
namespace {

// Picks the entry point in dump_of: Type goes to parse_type_from, Item to parse_item_from.
enum class Shape { Type, Item };

// One input and the exact text its dump must have. Tree and error cases share this type, because
// the dump of a failed parse is a string too, starting with `error:`.
struct Case {
  Shape shape;
  const char* source;  // in the notation of macro_fragments.hpp
  const char* tree;    // tree_dump's text; spans count the tokens from 1
};

// Lexes the source, parses it through the entry point for `shape` and returns the dump without its
// final newline. A lexing failure is recorded but does not stop the run, so the tree mismatch is
// then reported as well.
std::string dump_of(Shape shape, const char* source) {
  // The parsed ranges refer to this buffer, so the dump has to be finished before the function
  // returns.
  TokenBuffer buf;
  // Numbering starts at 1 because 0 is passed to the parsers as the call site; an error at the end
  // of the whole input would otherwise look like one at the first token.
  Span next = 1;
  // The callback hands out one number per call, and it runs more often than tokens are stored. In
  // `$(u32)` the `$` and the `(` take 1 and 2, so `u32` is span 3 although it is token 1.
  const bool lexed = testing::lex_with_fragments(
      source, [&](std::uint32_t, std::uint32_t) { return next++; }, buf);
  EXPECT_TRUE(lexed) << source;
  std::string out = shape == Shape::Type ? testing::dump(parse_type_from(buf, 0))
                                         : testing::dump(parse_item_from(buf, 0));
  // The expected strings are written without a line end, so one trailing newline is dropped; the
  // empty check keeps back() valid.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(ParserShortPaths, TreesAreThoseOfTheGeneralReading) {
  // In a tree, `@a-b` is a half-open range of token indexes and `#n` is a span. `::` is two
  // tokens, so `a::b::c` is 0-7; a group is one token plus its contents with no closing token, so
  // `m!(x)` is 0-4. After `error:` the two numbers are spans. Closing a visible group uses up two
  // spans: in `struct S(pub A, pub (A), B);` the second `A` is 9 and `B` is 13.
  const Case cases[] = {
      {Shape::Type, "u32", "T0@0-1{[u32#1@0-1 ]@0-1}"},
      {Shape::Type, "r#type", "T0@0-1{[r#type#1@0-1 ]@0-1}"},
      {Shape::Type, "Self", "T0@0-1{[Self#1@0-1 ]@0-1}"},
      {Shape::Type, "$crate", "T0@0-1{[$crate#1@0-1 ]@0-1}"},
      {Shape::Type, "$crate::a::B", "T0@0-7{[$crate#1@0-1 a#5@3-4 B#8@6-7 ]@0-7}"},
      {Shape::Type, "a::$crate", "error: expected identifier @4-4"},
      {Shape::Type, "::std::sync::Arc<Config>",
       "T0@0-12{::[std#3@2-3 sync#6@5-6 Arc#9<1@10-11T0@10-11{[Config#11@10-11 ]@10-11},>@8-12 "
       "]@0-12}"},
      {Shape::Type, "a::b::c", "T0@0-7{[a#1@0-1 b#4@3-4 c#7@6-7 ]@0-7}"},
      {Shape::Type, "A<B>", "T0@0-4{[A#1<1@2-3T0@2-3{[B#3@2-3 ]@2-3},>@0-4 ]@0-4}"},
      {Shape::Type, "A::<B>", "T0@0-6{[A#1<1@4-5T0@4-5{[B#5@4-5 ]@4-5},>@0-6 ]@0-6}"},
      {Shape::Type, "Vec<Vec<u8>>",
       "T0@0-7{[Vec#1<1@2-6T0@2-6{[Vec#3<1@4-5T0@4-5{[u8#5@4-5 ]@4-5},>@2-6 ]@2-6},>@0-7 ]@0-7}"},
      {Shape::Type, "Fn(A, B) -> C", "T0@0-8{[Fn#1()@0-8 ]@0-8}"},
      {Shape::Type, "m!(x)", "T10@0-4{[m#1@0-1 ]@0-1}"},
      {Shape::Type, "m!=", "error: unexpected token @2-2"},
      {Shape::Type, "A + Send", "T8+@0-3{[]@-}"},
      {Shape::Type, "A+=", "error: unexpected token @2-2"},
      {Shape::Type, "A: B", "error: unexpected token @2-2"},
      {Shape::Type, "A::", "error: unexpected token @2-2"},
      {Shape::Type, "<T as A>::B", "T0q@0-8{::[B#8@7-8 ]@5-8T0@1-2{[T#2@1-2 ]@1-2}}"},
      {Shape::Type, "dyn A", "T8@0-2{[]@-}"},
      {Shape::Type, "dyn::x", "T0@0-4{[dyn#1@0-1 x#4@3-4 ]@0-4}"},
      {Shape::Type, "impl A + B", "T7+@0-4{[]@-}"},
      {Shape::Type, "for<'a> Fn(&'a u8)", "T8@0-11{[]@-}"},
      {Shape::Type, "fn(u8) -> u8", "T9@0-6{[]@-}"},
      {Shape::Type, "&'a T", "T1@0-4{[]@-T0@3-4{[T#4@3-4 ]@3-4}}"},
      {Shape::Type, "&'a mut T", "T1@0-5{[]@-T0@4-5{[T#5@4-5 ]@4-5}}"},
      {Shape::Type, "&mut T", "T1@0-3{[]@-T0@2-3{[T#3@2-3 ]@2-3}}"},
      {Shape::Type, "&'static str", "T1@0-4{[]@-T0@3-4{[str#4@3-4 ]@3-4}}"},
      {Shape::Type, "& $( 'a + Send )", "T1@0-6{[]@-T12@1-6{[]@-T8+@2-6{[]@-}}}"},
      {Shape::Type, "& $(T)", "T1@0-3{[]@-T12@1-3{[]@-T0@2-3{[T#4@2-3 ]@2-3}}}"},
      {Shape::Type, "&'a $(mut) T", "error: unexpected token @9-9"},
      {Shape::Type, "$(u32)", "T12@0-2{[]@-T0@1-2{[u32#3@1-2 ]@1-2}}"},
      {Shape::Type, "$()",
       "error: unexpected end of input, expected one of: `for`, parentheses, `fn`, `unsafe`, "
       "`extern`, identifier, `::`, `<`, `dyn`, square brackets, `*`, `&`, `!`, `impl`, `_`, "
       "lifetime @4-4"},
      {Shape::Type, "Vec $(< u8 >)", "T0@0-5{[Vec#1<1@3-4T0@3-4{[u8#5@3-4 ]@3-4},>@0-5 ]@0-5}"},
      {Shape::Type, "A $(::B)", "T0@0-5{[A#1@0-1 B#6@4-5 ]@0-5}"},
      {Shape::Type, "A $(+ Send)", "T8+@0-4{[]@-}"},
      {Shape::Type, "A $((B))", "T0@0-4{[A#1()@0-4 ]@0-4}"},
      {Shape::Type, "A<'a, 3, { N }, -1, true, N>",
       "T0@0-17{[A#1<0@2-4,2@5-6,2@7-9,2@10-12,2@13-14,1@15-16T0@15-16{[N#18@15-16 ]@15-16},>@0-17 "
       "]@0-17}"},
      {Shape::Type, "A<Item = u8, Item: Clone, K = 3>",
       "T0@0-14{[A#1<3@2-5,5@6-9,4@10-13,>@0-14 ]@0-14}"},
      {Shape::Type, "A<B C>", "error: expected `,` @4-4"},
      {Shape::Type, "_", "T13@0-1{[]@-}"},
      {Shape::Type, "*const T", "T2@0-3{[]@-T0@2-3{[T#3@2-3 ]@2-3}}"},
      {Shape::Type, "(A) + Send", "T8+@0-4{[]@-T0@1-2{[A#2@1-2 ]@1-2}}"},
      {Shape::Type, "'a", "T8@0-2{[]@-}"},
      {Shape::Type, "r#A::r#B", "T0@0-4{[r#A#1@0-1 r#B#4@3-4 ]@0-4}"},
      {Shape::Type, "Result<Extension<User>, MissingExtension>",
       "T0@0-9{[Result#1<1@2-6T0@2-6{[Extension#3<1@4-5T0@4-5{[User#5@4-5 ]@4-5},>@2-6 "
       "]@2-6},1@7-8T0@7-8{[MissingExtension#8@7-8 ]@7-8},>@0-9 ]@0-9}"},
      {Shape::Item,
       "pub struct State0 { pub pool: Pool, pub config: ::std::sync::Arc<Config>, pub name: "
       "&'static str, pub retries: u32, pub label: String, }",
       "I0v@0-1 State0#3 k1 >@- F0@3-43(v@4-5pool#6:T0@7-8{[Pool#8@7-8 ]@7-8}@4-8; "
       "v@9-10config#11:T0@12-24{::[std#15@14-15 sync#18@17-18 "
       "Arc#21<1@22-23T0@22-23{[Config#23@22-23 ]@22-23},>@20-24 ]@12-24}@9-24; "
       "v@25-26name#27:T1@28-32{[]@-T0@31-32{[str#32@31-32 ]@31-32}}@25-32; "
       "v@33-34retries#35:T0@36-37{[u32#37@36-37 ]@36-37}@33-37; "
       "v@38-39label#40:T0@41-42{[String#42@41-42 ]@41-42}@38-42; )@0-43"},
      {Shape::Item, "struct S { a: A b: B }", "error: expected `,` @7-7"},
      {Shape::Item, "struct S { a: A,, }", "error: expected identifier @8-8"},
      {Shape::Item, "struct S { a: }",
       "error: unexpected end of input, expected one of: `for`, parentheses, `fn`, `unsafe`, "
       "`extern`, identifier, `::`, `<`, `dyn`, square brackets, `*`, `&`, `!`, `impl`, `_`, "
       "lifetime @7-7"},
      {Shape::Item,
       "struct S { #[x] a: A, #[y(z)] #[w = 1] pub(crate) b: B, pub(in a::b) c: C, pub (e): E }",
       "error: expected identifier @54-54"},
      {Shape::Item, "struct S(pub A, pub (A), B);",
       "I0v@0-0 S#2 k0 >@- F1@2-11(v@3-4:T0@4-5{[A#5@4-5 ]@4-5}@3-5; "
       "v@6-7:T11@7-9{[]@-T0@8-9{[A#9@8-9 ]@8-9}}@6-9; v@10-10:T0@10-11{[B#13@10-11 "
       "]@10-11}@10-11; )@0-12"},
      {Shape::Item, "struct S { unsafe f: u8, unsafe: u8, g: u8 = 3 }",
       "I0v@0-0 S#2 k0 >@- F0@2-17(v@3-3f#5:T0@6-7{[u8#7@6-7 ]@6-7}@3-7; "
       "v@8-8unsafe#9:T0@10-11{[u8#11@10-11 ]@10-11}@8-11; v@12-12g#13:T0@14-15{[u8#15@14-15 "
       "]@14-15}@12-15; )@0-17"},
      {Shape::Item, "struct S { $(pub) a: A, $() b: B, $(pub(crate)) c: C, crate d: D }",
       "I0v@0-0 S#2 k0 >@- F0@2-26(v@3-5a#9:T0@7-8{[A#11@7-8 ]@7-8}@3-8; "
       "v@9-10b#17:T0@12-13{[B#19@12-13 ]@12-13}@9-13; v@14-18c#30:T0@20-21{[C#32@20-21 "
       "]@20-21}@14-21; v@22-23d#35:T0@25-26{[D#37@25-26 ]@25-26}@22-26; )@0-26"},
      {Shape::Item, "struct S { pub }", "error: unexpected end of input, expected identifier @6-6"},
      {Shape::Item, "struct S { pub(crate) }",
       "error: unexpected end of input, expected identifier @10-10"},
  };
  // The check does not abort, so one run lists all differing cases, with the source text to tell
  // them apart.
  for (const Case& c : cases) EXPECT_EQ(dump_of(c.shape, c.source), c.tree) << c.source;
}

// The one-character peeks see through invisible groups as the string peeks
// do, and a pair needs its first character joint.
TEST(ParserShortPaths, CharacterPeeksMatchStringPeeks) {
  // One peek at the start of a source, with the answer that both forms of peek_punct must give.
  struct Peek {
    const char* source;
    const char* punct;  // one or two characters
    bool expected;
  };
  // An empty group is stepped over, so `$() ::` matches `::`. A group's end breaks a pair: in
  // `$($(:):)` and `$(=) >` the first character is the last token of its group and is not joint. A
  // lifetime starts with a quote token, hence the match for `'a`.
  const Peek peeks[] = {
      {"::", "::", true},      {": :", "::", false},      {"$(:) :", ":", true},
      {"$(::)", "::", true},   {"$($(:):)", "::", false}, {"$() ::", "::", true},
      {"$(:)", "::", false},   {"->", "->", true},        {"- >", "-", true},
      {"a", "a", false},       {"'a", "'", true},         {"", ",", false},
      {"$()", ",", false},     {"(,)", ",", false},       {"=>", "=", true},
      {"$(=) >", "=>", false},
  };
  for (const Peek& p : peeks) {
    TokenBuffer buf;
    Span next = 1;
    // Aborts on a lexing failure, since peeks into a partly filled buffer would say nothing about
    // the parser.
    ASSERT_TRUE(testing::lex_with_fragments(
        p.source, [&](std::uint32_t, std::uint32_t) { return next++; }, buf))
        << p.source;
    // The stream is a view into this context, which therefore has to stay alive while `in` is
    // used.
    ParseContext ctx(buf);
    const ParseStream in = ctx.stream(0);
    const std::string punct = p.punct;
    // The length of `punct` selects the one-character or the two-character overload; reading
    // punct[1] is limited to the two-character branch.
    const bool by_char =
        punct.size() == 1 ? in.peek_punct(punct[0]) : in.peek_punct(punct[0], punct[1]);
    EXPECT_EQ(by_char, p.expected) << p.source << " / " << p.punct;
    // The string form is held to the same expected value and not just to the other result, so both
    // being wrong in the same way still fails.
    EXPECT_EQ(in.peek_punct(std::string_view(punct)), p.expected) << p.source << " / " << p.punct;
  }
}

}  // namespace
}  // namespace zelk
