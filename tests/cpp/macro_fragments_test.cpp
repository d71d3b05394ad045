// Input made by `macro_rules!`: invisible groups around fragments and
// `$crate` paths. The parser looks into invisible groups where it reads
// tokens (lookahead, helper-attribute arguments, type shapes), keeps them
// whole where it keeps a tree (types, skipped expressions), and writes a
// group that could change precedence as parentheses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/frame.hpp"
#include "macro_fragments.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_stream.hpp"
#include "tokens/token.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk {
namespace {

// Source in fragment notation, with a span table; the last span is the call
// site.
struct Frag {
  std::string text;
  std::shared_ptr<TokenBuffer> buf = std::make_shared<TokenBuffer>();
  // Begin and end offsets into `text`, indexed by span: the span of a token is its position in
  // this table.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  Span call_site = 0;
  // Held here so that the context outlives the stream handed out. A second call to `stream()`
  // replaces it, so finish with the first stream before asking for another.
  std::unique_ptr<ParseContext> ctx;

  // Lexes the member `text`, as `source` has been moved from by then. A lex failure is recorded
  // without stopping the test, so the checks that follow still run, on an empty buffer.
  explicit Frag(std::string source) : text(std::move(source)) {
    const bool ok = testing::lex_with_fragments(
        text,
        [this](std::uint32_t b, std::uint32_t e) {
          ranges.emplace_back(b, e);
          return static_cast<Span>(ranges.size() - 1);
        },
        *buf);
    EXPECT_TRUE(ok) << "lex failed: " << text;
    // A dummy entry gives the call site a number that no token has. It is added after lexing, so
    // it comes last; `at` checks for it before using the table.
    ranges.emplace_back(0, 0);
    call_site = static_cast<Span>(ranges.size() - 1);
  }
  ParseStream stream() {
    ctx = std::make_unique<ParseContext>(*buf);
    return ctx->stream(call_site);
  }
  std::string at(Span s) const {
    if (s == call_site) return "<call site>";
    // `at` throws on a span outside the table, so a stray span fails the test instead of reading
    // out of bounds.
    auto [b, e] = ranges.at(s);
    return text.substr(b, e - b);
  }
  // Joins the first message with the source text under its start, for example `expected identifier
  // @ 1`, so a test checks the wording and the place in one string. Later messages are ignored.
  std::string describe(const Error& e) const {
    const auto& m = e.messages().front();
    return m.message + " @ " + at(m.start);
  }
};

// Gives the expected text by lexing and printing the source, so comparisons do not depend on how
// `to_string` spaces tokens.
std::string printed(std::string_view source) {
  Frag f{std::string(source)};
  return to_string(*f.buf);
}

// Nested groups count too, since the buffer is a flat list holding a group's contents right after
// the group token.
std::size_t count_groups(const TokenBuffer& b, Delimiter d) {
  std::size_t n = 0;
  for (const Token& t : b.tokens) n += t.kind == TokenKind::Group && t.delim == d;
  return n;
}

TEST(MacroFragments, TestNotationMakesInvisibleGroupsAndDollarCrate) {
  Frag f("$(a $(b)) $crate $ x");
  const auto& t = f.buf->tokens;
  // The seven tokens are the outer group, `a`, the inner group, `b`, `$crate`, `$` and `x`. The
  // outer group's contents stop before index 4, which is its `end`.
  ASSERT_EQ(f.buf->size(), 7u);
  EXPECT_EQ(t[0].kind, TokenKind::Group);
  EXPECT_EQ(t[0].delim, Delimiter::None);
  EXPECT_EQ(t[0].end, 4u);
  EXPECT_EQ(t[2].delim, Delimiter::None);
  EXPECT_EQ(f.buf->text_of(4), "$crate");
  EXPECT_EQ(f.buf->text_of(5), "$");  // a lone `$` stays a punct
  EXPECT_EQ(f.buf->text_of(6), "x");
}

// Token reads step into invisible groups; their errors point inside.
TEST(MacroFragments, TokenReadsLookIntoInvisibleGroups) {
  {
    Frag f("$(via) $($(\"/x\")) $()");
    ParseStream in = f.stream();
    Lookahead la(in);
    // A peek that fails leaves the stream where it was, so `via` can still be tried next.
    EXPECT_FALSE(la.peek_ident("state", "`state`"));
    EXPECT_TRUE(la.peek_ident("via", "`via`"));
    ASSERT_TRUE(in.expect_ident("via").ok());
    EXPECT_TRUE(in.peek_lit_str());
    auto lit = in.parse_lit_str();
    ASSERT_TRUE(lit.ok());
    EXPECT_EQ(lit->value, "/x");
    EXPECT_EQ(f.at(lit->span), "\"/x\"");
    EXPECT_TRUE(in.is_empty());  // an empty group is nothing
    EXPECT_TRUE(in.expect_empty().ok());
  }
  {
    Frag f("$(a::b) $(1)");
    ParseStream in = f.stream();
    EXPECT_TRUE(in.peek_any_ident());
    // The stream still stands on `a`; the `::` shows up only once that identifier has been read.
    EXPECT_TRUE(in.peek_punct("::") == false);
    ASSERT_TRUE(in.parse_ident().ok());
    EXPECT_TRUE(in.peek_punct("::"));
    // `::` is two punct tokens of one character each, hence two advances.
    in.advance();
    in.advance();
    ASSERT_TRUE(in.parse_ident().ok());
    // The first group is used up after `b`, so the read goes on into the second one. The error
    // points at the `1` inside it, and the failed read does not consume it, as the lookahead below
    // finds it again.
    EXPECT_EQ(f.describe(in.parse_ident().error()), "expected identifier @ 1");
    Lookahead la(in);
    EXPECT_FALSE(la.peek_lit_str());
    EXPECT_EQ(f.describe(la.error()), "expected string literal @ 1");
  }
  {
    // `peek_token` and `skip_tree` see the group as one tree.
    Frag f("$(a b) c");
    ParseStream in = f.stream();
    EXPECT_TRUE(in.peek_group(Delimiter::None));
    // Had this stepped into the group, it would have skipped just `a` and left `b` next, not `c`.
    in.skip_tree();
    EXPECT_TRUE(in.peek_ident("c"));
  }
}

// A fragment's type is one Group node; type shapes are read through it.
TEST(MacroFragments, TypeShapesAreSeenThroughGroups) {
  struct Case {
    const char* type;
    const char* name;
    bool generic_last_segment;
  };
  // The last column is true when the type, once invisible groups are looked through, is a path
  // ending in the given name with generic arguments. A reference or visible parentheses around it,
  // missing arguments, or a raw `r#State` all make it false.
  const Case cases[] = {
      {"$(State<AppState>)", "State", true},
      {"$($(zelk::extract::State<AppState>))", "State", true},
      {"$(Option<$(u8)>)", "Option", true},
      {"$(Result<T, E>)", "Result", true},
      {"&$(State<AppState>)", "State", false},
      {"$(State)", "State", false},
      {"$(r#State<A>)", "State", false},
      {"($(State<A>))", "State", false},
  };
  for (const auto& c : cases) {
    Frag f(c.type);
    auto ty = parse_type_from(*f.buf, f.call_site);
    // The message after `<<` is evaluated only when the assertion fails, so `error()` is not
    // called on a good result.
    ASSERT_TRUE(ty.ok()) << c.type << ": " << f.describe(ty.error());
    // The type has to cover the whole input; stopping early would leave tokens unread without any
    // error.
    EXPECT_EQ(ty->range.end, f.buf->size()) << c.type;
    EXPECT_EQ(generic_last_segment(*ty, c.name) != nullptr, c.generic_last_segment) << c.type;
  }
  Frag f("$($(Vec<u8>))");
  auto ty = parse_type_from(*f.buf, f.call_site);
  ASSERT_TRUE(ty.ok());
  EXPECT_EQ(ty->kind, TypeKind::Group);
  // A single call peels both nested groups and reaches the path.
  EXPECT_EQ(peel_invisible_groups(*ty).kind, TypeKind::Path);
}

// Types compare equal through invisible groups, which are not written; the
// visible structure still counts.
TEST(MacroFragments, TypesCompareThroughGroups) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Groups may sit at different depths on the two sides, and an empty group equals a nested empty
  // one, as neither has visible tokens. A trailing comma, another kind of bracket, an added path
  // segment or `r#` makes a difference.
  const Case cases[] = {
      {"$(AppState)", "AppState", true},
      {"State<$($(AppState))>", "$(State<AppState>)", true},
      {"Vec<$(Option<u8>)>", "Vec<Option<$(u8)>>", true},
      {"($(a::B), C)", "(a::B, C)", true},
      {"[$(u8); 4]", "[u8; 4]", true},
      {"$()", "$($())", true},
      {"$(AppState)", "app::AppState", false},
      {"($(A))", "$((A))", true},
      {"(A, $(B))", "(A, B,)", false},
      {"[$(u8)]", "($(u8))", false},
      {"$(r#A)", "A", false},
  };
  for (const auto& c : cases) {
    Frag a(c.a), b(c.b);
    const TokenRange ra{a.buf.get(), 0, a.buf->size()};
    const TokenRange rb{b.buf.get(), 0, b.buf->size()};
    EXPECT_EQ(same_tokens(ra, rb), c.same) << c.a << " vs " << c.b;
    // Checked in both orders, because the extra groups may be on either side and the result must
    // not depend on which.
    EXPECT_EQ(same_tokens(rb, ra), c.same) << c.b << " vs " << c.a;
  }
}

// Emitting a parsed type keeps its groups, except that a group holding a
// `+`-joined trait object or impl type becomes parentheses, as rustc would
// otherwise read `&'static dyn A + B` from the flattened group.
TEST(MacroFragments, EmittedTypesParenthesiseGroupsThatHoldAPlus) {
  struct Case {
    const char* type;
    const char* printed;
    std::size_t parens;     // parenthesis groups in the output
    std::size_t invisible;  // invisible groups left
  };
  // A converted group moves from the invisible count to the parenthesis count. In `(u8, $(A + B))`
  // the tuple is one parenthesis group and the converted fragment the second. In `&'a $((dyn A +
  // B))` the `+` already stands inside visible parentheses, so the outer group stays invisible.
  const Case cases[] = {
      {"&'static $(dyn Plugin + Send)", "&'static (dyn Plugin + Send)", 1, 0},
      {"Box<$(dyn A + Send + 'static)>", "Box<(dyn A + Send + 'static)>", 1, 0},
      {"&$($(impl A + B))", "&(impl A + B)", 1, 1},  // the inner group only
      {"(u8, $(A + B))", "(u8, (A + B))", 2, 0},
      {"&$('a + Send)", "&('a + Send)", 1, 0},
      {"&$(dyn A)", "&dyn A", 0, 1},
      {"&'a $((dyn A + B))", "&'a (dyn A + B)", 1, 1},
      {"$(Vec<u8>)", "Vec<u8>", 0, 1},
      {"&dyn A", "&dyn A", 0, 0},
  };
  for (const auto& c : cases) {
    Frag f(c.type);
    auto ty = parse_type_from(*f.buf, f.call_site);
    ASSERT_TRUE(ty.ok()) << c.type << ": " << f.describe(ty.error());
    TokenBuffer out;
    // A token in front makes the type land at index 1, not 0, which shows whether group ends are
    // moved along. In `&$(dyn A)` the group ends at 4 in the input and must end at 5 in the
    // output.
    out.push_ident("before", false, 0);
    append_type_tokens(out, *ty);
    EXPECT_EQ(to_string(out), "before " + printed(c.printed)) << c.type;
    EXPECT_EQ(count_groups(out, Delimiter::Parenthesis), c.parens) << c.type;
    EXPECT_EQ(count_groups(out, Delimiter::None), c.invisible) << c.type;
    // Same records otherwise: spans, spacing, group extents.
    ASSERT_EQ(out.size(), f.buf->size() + 1) << c.type;
    for (std::uint32_t i = 0; i < f.buf->size(); ++i) {
      EXPECT_EQ(out.tokens[i + 1].span, f.buf->tokens[i].span) << c.type;
      EXPECT_EQ(out.tokens[i + 1].end, f.buf->tokens[i].end + 1) << c.type;
    }
  }
}

TEST(MacroFragments, DollarCrateStartsAPath) {
  struct Case {
    const char* source;
    std::string expected;  // "ok" or the error
  };
  // `$crate` may only begin a path, so it is refused after `a::` or a leading `::`. Errors show
  // `$` and not `$crate`, because the joined identifier carries the span of its `$` alone.
  const Case cases[] = {
      {"$crate::extract::State<A>", "ok"},         {"$($crate::Json)", "ok"},
      {"<$crate::A as $crate::B>::C", "ok"},       {"Vec<$crate::A>", "ok"},
      {"a::$crate::B", "expected identifier @ $"}, {"::$crate::B", "expected identifier @ $"},
  };
  for (const auto& c : cases) {
    Frag f(c.source);
    auto ty = parse_type_from(*f.buf, f.call_site);
    // Success and failure are folded into one string, so a single comparison covers both, and
    // `error()` is called only when there is one.
    EXPECT_EQ(ty.ok() ? "ok" : f.describe(ty.error()), c.expected) << c.source;
  }
  Frag state("$crate::extract::State<A>");
  auto ty = parse_type_from(*state.buf, state.call_site);
  ASSERT_TRUE(ty.ok());
  EXPECT_EQ(ty->path.segments.front().ident.name, "$crate");
  EXPECT_NE(generic_last_segment(*ty, "State"), nullptr);

  struct ItemCase {
    const char* source;
    std::string expected;
  };
  // Attribute paths, `pub(in ...)` paths and field types accept `$crate`; the names of a field or
  // a struct do not, since those are plain identifiers and not paths.
  const ItemCase items[] = {
      {"#[$crate::helper(x)] pub(in $crate::a) struct S { a: $crate::A }", "ok"},
      {"struct S { $crate: u8 }", "expected identifier @ $"},
      {"struct $crate;", "expected identifier @ $"},
  };
  for (const auto& c : items) {
    Frag f(c.source);
    auto item = parse_item_from(*f.buf, f.call_site);
    EXPECT_EQ(item.ok() ? "ok" : f.describe(item.error()), c.expected) << c.source;
  }
}

// Where the parser skips a run of trees, a fragment is one tree: a closure's
// comma inside `$e` does not end the expression.
TEST(MacroFragments, SkippedRunsKeepGroupsWhole) {
  Frag f("enum E { A = $(|a, b| a), B } struct S { a: u8 = $(|x, y| x), b: u8 }");
  ParseStream in = f.stream();
  auto e = parse_item(in);
  ASSERT_TRUE(e.ok()) << f.describe(e.error());
  ASSERT_EQ(e->variants.size(), 2u);
  // Seven tokens: the group itself and the six inside it, `|`, `a`, `,`, `b`, `|` and `a`.
  EXPECT_EQ(e->variants[0].discriminant.end - e->variants[0].discriminant.begin, 7u);
  // Reads on from the same stream, so this also checks that the enum ended exactly where the
  // struct begins.
  auto s = parse_item(in);
  ASSERT_TRUE(s.ok()) << f.describe(s.error());
  // The comma in `|x, y|` would make a third field if the default value were not skipped as one
  // tree.
  EXPECT_EQ(s->fields.fields.size(), 2u);
  EXPECT_TRUE(in.is_empty());

  Frag meta("#[$($(from_request(via(Json))))] struct S;");
  auto item = parse_item_from(*meta.buf, meta.call_site);
  ASSERT_TRUE(item.ok());
  // Fatal on purpose, as the next line dereferences the pointer.
  ASSERT_NE(item->attrs[0].path.as_ident(), nullptr);
  EXPECT_EQ(item->attrs[0].path.as_ident()->name, "from_request");
  EXPECT_EQ(item->attrs[0].meta, MetaKind::List);
}

// A `$l:lifetime` fragment is a lifetime wherever one may stand; after `&`
// only a group holding a lifetime alone is one, any other is the referent.
TEST(MacroFragments, LifetimeFragmentsStandWhereLifetimesMay) {
  struct Case {
    const char* type;
    TypeKind kind;
  };
  // In `&$('a + Send)` nothing follows the group, so it has to be the referent itself. The other
  // `&` cases hold a lone lifetime and take their referent from the tokens after it.
  const Case types[] = {
      {"&$('static) str", TypeKind::Reference},
      {"&$($('a)) mut u8", TypeKind::Reference},
      {"&$('a) $(T)", TypeKind::Reference},
      {"&$('a + Send)", TypeKind::Reference},
      {"Cow<$('a), str>", TypeKind::Path},
      {"Box<dyn for<$('a)> Fn(&$('a) u8) + $('static)>", TypeKind::Path},
      {"for<$('a)> fn(&$('a) str) -> &$('a) str", TypeKind::BareFn},
      {"impl Iterator<Item = &$('a) u8> + $('a)", TypeKind::ImplTrait},
  };
  for (const Case& c : types) {
    Frag f(c.type);
    auto ty = parse_type_from(*f.buf, f.call_site);
    ASSERT_TRUE(ty.ok()) << c.type << ": " << f.describe(ty.error());
    EXPECT_EQ(ty->kind, c.kind) << c.type;
  }
  // `&$l $t` reads its referent through the second group only.
  Frag ref("&$('a) $(u8)");
  auto ty = parse_type_from(*ref.buf, ref.call_site);
  ASSERT_TRUE(ty.ok());
  // The lifetime is not among the elements; the one element is the referent, still wrapped in its
  // group.
  ASSERT_EQ(ty->elems.size(), 1u);
  EXPECT_EQ(ty->elems[0].kind, TypeKind::Group);

  Frag item(
      "struct S<$('a), $('b): $('a), T: $('a) + Clone> where $('a): 'static, T: $('b) "
      "{ r: &$('a) T, s: &$('b) mut [T] }");
  auto s = parse_item_from(*item.buf, item.call_site);
  ASSERT_TRUE(s.ok()) << item.describe(s.error());
  // The parameters are `'a`, `'b` and `T`. Their bounds and the `where` clause use lifetime
  // fragments as well but add no parameters.
  EXPECT_EQ(s->generics.params.size(), 3u);
  EXPECT_EQ(s->generics.params[0].kind, GenericParamKind::Lifetime);
  ASSERT_EQ(s->fields.fields.size(), 2u);
  EXPECT_EQ(s->fields.fields[1].ty.kind, TypeKind::Reference);
}

struct DeriveCase {
  const char* name;
  Macro macro;
  const char* fragments;  // input in fragment notation
  const char* plain;      // the same input as written without macros
};

// Success goes through `ok` so that the printed tokens come back even on failure, and the caller
// can show them in its message.
std::string expand_text(Macro m, const std::shared_ptr<TokenBuffer>& buf, bool& ok) {
  Expansion x = expand_with(m, *buf, 0);
  ok = x.ok;
  return to_string(x.tokens);
}

// Each derive reads a macro-made input as it reads the plain one: the same
// output (invisible groups print as nothing), the same state, the same
// peeling; `$crate` prints as written.
TEST(MacroFragments, DerivesReadFragmentsAsThePlainInput) {
  // The plain column is read in the same notation, which is why it can hold `$crate`. Since
  // printed text is compared, it must match the spacing too: `Box<Self> >` has a space because in
  // the fragment a group's end separates the two `>`. The trait object cases write the parentheses
  // that the fragment's group turns into.
  const DeriveCase cases[] = {
      {"state inferred from a $t field", Macro::FromRequestParts,
       "struct S { s: $(State<AppState>), q: $(Query<Q>) }",
       "struct S { s: State<AppState>, q: Query<Q> }"},
      {"Option and Result peeled", Macro::FromRequest,
       "struct S { a: $(Option<A>), b: $($(Result<B, E>)), c: $(C) }",
       "struct S { a: Option<A>, b: Result<B, E>, c: C }"},
      {"one state type, written plainly and through a fragment", Macro::FromRequestParts,
       "struct S { a: State<$(AppState)>, b: State<AppState>, c: $(State<AppState>) }",
       "struct S { a: State<AppState>, b: State<AppState>, c: State<AppState> }"},
      {"state inferred through nested groups", Macro::FromRequest,
       "struct S($($(zelk::extract::State<AppState>)));",
       "struct S(zelk::extract::State<AppState>);"},
      {"via path and rejection type", Macro::FromRequest,
       "#[from_request(via($(Json)), rejection($(MyRejection)))] struct S(u8);",
       "#[from_request(via(Json), rejection(MyRejection))] struct S(u8);"},
      {"field via path", Macro::FromRequestParts,
       "struct S { #[from_request(via($(a::State)))] app: AppState, "
       "#[from_request(via($(Extension)))] "
       "e: $(E) }",
       "struct S { #[from_request(via(a::State))] app: AppState, #[from_request(via(Extension))] "
       "e: "
       "E }"},
      {"$crate paths in via, rejection and types", Macro::FromRequestParts,
       "#[from_request(rejection($crate::R))] struct S { #[from_request(via($($crate::State)))] "
       "app: "
       "AppState, p: $crate::extract::Path<u8> }",
       "#[from_request(rejection($crate::R))] struct S { #[from_request(via($crate::State))] app: "
       "AppState, p: $crate::extract::Path<u8> }"},
      {"typed path literal", Macro::TypedPath,
       "#[typed_path($(\"/users/:id\"))] struct P { id: u32 }",
       "#[typed_path(\"/users/:id\")] struct P { id: u32 }"},
      {"typed path expression and rejection", Macro::TypedPath,
       "#[typed_path($($(\"/:a/:b\")), rejection($(R)))] struct P(u8, $(u16));",
       "#[typed_path(\"/:a/:b\", rejection(R))] struct P(u8, u16);"},
      {"FromRef of a boxed trait object and a plain field", Macro::FromRef,
       "struct S { p: &'static $(dyn Plugin + Send), d: $(Db) }",
       "struct S { p: &'static (dyn Plugin + Send), d: Db }"},
      {"FromRef of a `Self` inside a fragment", Macro::FromRef,
       "struct S { n: $(Option<$(Box<Self>)>), m: $(Self) }",
       "struct S { n: Option<Box<Self> >, m: Self }"},
      {"FromRef of references through lifetime fragments", Macro::FromRef,
       "struct S { name: &$('static) str, n: &$($('static)) u8, v: Vec<&$('static) str> }",
       "struct S { name: &'static str, n: &'static u8, v: Vec<&'static str> }"},
      {"extractor field with a lifetime fragment", Macro::FromRequestParts,
       "struct C { tag: Extension<&$('static) str>, s: State<&$('static) App> }",
       "struct C { tag: Extension<&'static str>, s: State<&'static App> }"},
      {"extractor field with a trait object", Macro::FromRequestParts,
       "struct S { p: Extension<&'static $(dyn Plugin + Send)> }",
       "struct S { p: Extension<&'static (dyn Plugin + Send)> }"},
  };
  for (const auto& c : cases) {
    Frag f(c.fragments);
    Frag p(c.plain);
    bool f_ok = false, p_ok = false;
    const std::string from_fragments = expand_text(c.macro, f.buf, f_ok);
    const std::string from_plain = expand_text(c.macro, p.buf, p_ok);
    // Both runs must succeed by themselves; otherwise two expansions failing with the same text
    // would pass the comparison below.
    EXPECT_TRUE(f_ok) << c.name << "\n" << from_fragments;
    EXPECT_TRUE(p_ok) << c.name << "\n" << from_plain;
    EXPECT_EQ(from_fragments, from_plain) << c.name;
  }
}

}  // namespace
}  // namespace zelk
