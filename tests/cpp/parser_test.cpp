// The syntax-tree parser on Rust source: print-back exactness, tree shapes,
// structural equality, error messages with positions, and depth limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "large_stack.hpp"
#include "lexer/lexer.hpp"
#include "syntax/fresh_names.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_stream.hpp"
#include "tokens/token.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk {
namespace {

// Source lexed with spans that index a table of byte ranges; the last span is
// the call site.
struct Src {
  // The byte ranges are offsets into this string, so it has to stay unchanged after the
  // constructor has lexed it.
  std::string text;
  // Parsed trees hold ranges that point into this buffer, so a Src has to outlive the Item or Type
  // read from it.
  std::shared_ptr<TokenBuffer> buf = std::make_shared<TokenBuffer>();
  // Indexed by span: entry i is the half-open byte range the lexer reported on its call number i.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  Span call_site = 0;

  // Lexes the text, then appends one more entry for the call site. For `struct S;` the tokens get
  // spans 0, 1 and 2, and the call site becomes 3.
  explicit Src(std::string source) : text(std::move(source)) {
    Status st = lex(
        text,
        [this](std::uint32_t b, std::uint32_t e) {
          // The entry is added first, so size() - 1 is the index of the range just stored.
          ranges.emplace_back(b, e);
          return static_cast<Span>(ranges.size() - 1);
        },
        *buf);
    EXPECT_TRUE(st.ok()) << "lex failed: " << text;
    // Must come after lexing: the index of this extra entry then differs from the spans given to
    // tokens.
    ranges.emplace_back(0, 0);
    call_site = static_cast<Span>(ranges.size() - 1);
  }
  // One context per Src: tests read one stream of it at a time.
  std::unique_ptr<ParseContext> ctx;
  ParseStream stream() {
    // Replaces the previous context, so a stream from an earlier call on this Src must not be used
    // again.
    ctx = std::make_unique<ParseContext>(*buf);
    return ctx->stream(call_site);
  }
  // Source text of a span. The call site is tested first because its stored range is 0 to 0 and
  // would come out as an empty string; an unknown span throws from at().
  std::string at(Span s) const {
    if (s == call_site) return "<call site>";
    auto [b, e] = ranges.at(s);
    return text.substr(b, e - b);
  }
  // Prints tokens through to_string, not the original bytes, so spacing may differ from the
  // source. Expected texts go through norm() for that reason.
  std::string of(const TokenRange& r) const { return to_string(*r.buf, r.begin, r.end); }
  // "message @ first..last" as source text.
  std::string describe(const Error& e) const {
    // Joins several messages with ` | ` and adds the end position when it differs from the start,
    // as in `m @ < .. >` against `m @ (T)`.
    std::string out;
    for (const auto& m : e.messages()) {
      if (!out.empty()) out += " | ";
      out += m.message + " @ " + at(m.start);
      if (m.end != m.start) out += " .. " + at(m.end);
    }
    return out;
  }
};

// Text of `source` as to_string prints it, for comparing printed ranges.
std::string norm(const std::string& source) {
  // Lexing and printing the expected text gives it the same spacing as a printed range, so the
  // comparison is about tokens and not blanks.
  Src src(source);
  return to_string(*src.buf);
}

// Parses the whole input as one type. A failure is recorded with its described error and an empty
// Type is returned, so callers that index into the result check sizes first.
Type type_of(const Src& src) {
  auto ty = parse_type_from(*src.buf, src.call_site);
  EXPECT_TRUE(ty.ok()) << src.text << "\n" << (ty.ok() ? "" : src.describe(ty.error()));
  return ty.ok() ? std::move(ty).value() : Type{};
}

// The counterpart of type_of for items: a failed parse is recorded and gives an empty Item.
Item item_of(const Src& src) {
  auto item = parse_item_from(*src.buf, src.call_site);
  EXPECT_TRUE(item.ok()) << src.text << "\n" << (item.ok() ? "" : src.describe(item.error()));
  return item.ok() ? std::move(item).value() : Item{};
}

// --- print-back -------------------------------------------------------------

// --- fresh names --------------------------------------------------------------

// The first of `S`, `S0`, `S1`, ... that the item does not spell; only the
// exact spellings std::to_string makes block a candidate.
TEST(FreshNames, FirstCandidateTheItemDoesNotSpell) {
  struct Case {
    const char* item;
    const char* expected;
  };
  // `struct S { S0: u8, S1: S2 }` spells S, S0, S1 and S2, types included, so S3 is the first free
  // one. The twenty-digit number does not fit in 64 bits; it must not wrap round and block some
  // small candidate.
  const Case cases[] = {
      {"struct A;", "S"},
      {"struct S;", "S0"},
      {"struct S { S0: u8, S1: S2 }", "S3"},
      {"struct S { S1: u8 }", "S0"},                     // a gap is taken
      {"struct S { S00: u8, S01: u8, S0x: u8 }", "S0"},  // not spellings of a number
      {"struct S { S99999999999999999999: u8, S0: u8 }", "S1"},
      {"struct r#S;", "S0"},  // raw identifiers spell the same name
      {"#[s(S)] struct A<S0> where S1: X { f: [S2; 1] }", "S3"},  // attributes, nested groups
      {"struct A { s: u8, SS: u8, _S: u8 }", "S"},
  };
  for (const auto& c : cases) {
    Src src(c.item);
    const Item item = item_of(src);
    FreshNames names(item);
    EXPECT_EQ(names.fresh("S"), c.expected) << c.item;
  }
}

TEST(FreshNames, AddedAndTakenNamesCountAsSpelled) {
  Src src("struct S<T> { capture0: T }");
  const Item item = item_of(src);
  FreshNames names(item);
  // `f` is not in the item, so the `f0` below comes from add() alone.
  names.add("f");
  EXPECT_EQ(names.fresh("f"), "f0");
  // The base itself ends in a digit: candidates are `capture0`, `capture00`, `capture01` and so
  // on. The item spells the first, and taking `capture00` here is what moves the next call to
  // `capture01`.
  EXPECT_EQ(names.fresh("capture0", true), "capture00");
  EXPECT_EQ(names.fresh("capture0", true), "capture01");
  EXPECT_EQ(names.fresh("capture0"), "capture02");  // not taken: the next call may pick it too
  EXPECT_EQ(names.fresh("capture0"), "capture02");
  EXPECT_EQ(names.fresh("T"), "T0");
  // The skip predicate drops the identifiers at the token indexes it accepts.
  FreshNames without_param(item, [&](std::uint32_t i) { return src.buf->text_of(i) == "T"; });
  // With the tokens spelling `T` skipped, both the parameter and the field type stop counting, and
  // the base is free without a number.
  EXPECT_EQ(without_param.fresh("T"), "T");
}

// Each spelled name blocks one candidate at most: many names still take one
// pass each.
TEST(FreshNames, ManyBlockedCandidates) {
  std::string text = "struct S {";
  // Together with the struct's own name this blocks S and S0 to S19999, so the five taking calls
  // below must give S20000 to S20004.
  for (int i = 0; i < 20000; ++i) text += " S" + std::to_string(i) + ": u8,";
  text += " }";
  Src src(text);
  const Item item = item_of(src);
  FreshNames names(item);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(names.fresh("S", true), "S" + std::to_string(20000 + i));
}

// Where the blocked candidates run up to, and past, the 64th: the answer is
// the same either side of it, and a taken name blocks like a spelled one.
TEST(FreshNames, BlockedRunsAroundTheSixtyFourthCandidate) {
  struct Case {
    int spelled;      // `S`, `S0`, ... up to `spelled` names
    const char* gap;  // one more name, or nullptr
    const char* first;
    const char* after_taking_it;
  };
  // With 63 names, S and S0 to S61 are spelled, so S62, the 64th candidate, is free. Adding the
  // gap name S63 blocks the one after it, and the second answer jumps to S64. S69x is not a
  // numbered candidate and blocks nothing.
  const Case cases[] = {
      {63, nullptr, "S62", "S63"},   {64, nullptr, "S63", "S64"}, {65, nullptr, "S64", "S65"},
      {100, nullptr, "S99", "S100"}, {63, "S63", "S62", "S64"},   {70, "S69x", "S69", "S70"},
  };
  for (const auto& c : cases) {
    std::string text = "struct S {";
    // The struct name counts as the first spelled name, so one field fewer than `spelled` is
    // written; for 63 the last field is S61.
    for (int i = 0; i + 1 < c.spelled; ++i) text += " S" + std::to_string(i) + ": u8,";
    if (c.gap) text += std::string(" ") + c.gap + ": u8,";
    text += " }";
    Src src(text);
    const Item item = item_of(src);
    FreshNames names(item);
    // Takes the name, so the following call has to pass over it although the item does not spell
    // it.
    EXPECT_EQ(names.fresh("S", true), c.first) << c.spelled;
    EXPECT_EQ(names.fresh("S"), c.after_taking_it) << c.spelled;
  }
}

// Past its first few calls a FreshNames looks names up instead of passing
// over them: every answer stays the one a first call would give with the
// names taken so far added.
TEST(FreshNames, ManyCallsAnswerAsTheFirstCallDoes) {
  // Spells names both as fields and as types, and with gaps: c1, c10 and c100 share a prefix, and
  // c30 occurs as a type alone.
  Src src("struct S { c1: u8, c10: u8, c100: u8, c2: C2, S: S0, S1: u8, c3: c30 }");
  const Item item = item_of(src);
  FreshNames names(item);
  std::vector<std::string> taken;
  taken.reserve(64);  // the added views must stay put
  for (int i = 0; i < 40; ++i) {
    // Every fourth call asks for `S`, the others for c0 to c10 by the index modulo 12. The `S`
    // calls fall on odd indexes and are not taken, so they keep getting S2.
    const std::string base = i % 4 == 3 ? "S" : "c" + std::to_string(i % 12);
    // Built anew on each round, so its fresh() call is a first call; the names taken so far are
    // added by hand to put it in the same state as `names`.
    FreshNames first(item);
    for (const std::string& name : taken) first.add(name);
    const std::string expected = first.fresh(base);
    EXPECT_EQ(names.fresh(base, /*take=*/i % 2 == 0), expected) << "call " << i << ", " << base;
    // Uses the same condition as the take argument above; if the two differed, the reference would
    // know other names than the object under test.
    if (i % 2 == 0) taken.push_back(expected);
  }
  // Adding a name must still work after forty calls, when lookups have replaced the passes over
  // the names.
  names.add("late");
  EXPECT_EQ(names.fresh("late"), "late0");
}

// Covers struct, enum and union syntax by checking that the item's token range spans the whole
// buffer.
TEST(ParserItems, PrintBackIsExact) {
  const char* cases[] = {
      "struct A;",
      "pub struct A { a: u8, pub b: Vec<String>, }",
      "pub(crate) struct A(pub(crate) u8, pub(super) i32, pub(in crate::x) T);",
      "struct A(crate::Foo, pub (u8, u16));",
      "crate struct A { crate a: u8 }",
      "#[derive(Debug)] #[serde::rename = \"x\"] #[unsafe(no_mangle)] struct A<'a, T: ?Sized + 'a "
      "= "
      "u8, const N: usize = { 1 + 2 }> where T: Clone, 'a: 'static, for<'b> F: Fn(&'b T) -> u8, { "
      "#[doc = \"x\"] x: &'a T }",
      "struct A<T>(T) where T: Clone;",
      "struct A<T> where T: Clone;",
      "struct A<T> where;",
      "enum E { A, B(u8, #[x] u16), C { x: u8 } = 3, D = 1 << 2, E = { 1 }, }",
      "enum E<T> where T: X { A(T) }",
      "union U { a: u8, b: f32 }",
      "pub union U<T: Copy> where T: Send { a: T }",
      "struct S { a: <T as Iterator>::Item, b: <T>::X, c: *const u8, d: *mut [u8; 4], e: [u8], "
      "f: (), g: (u8,), h: (u8, u16), i: !, j: impl Fn() + 'a, k: dyn Send + Sync, l: fn(u8) -> u8 "
      "}",
      "struct S(for<'a> unsafe extern \"C\" fn(x: &'a u8, ...) -> u8, m!(x), a::m![y], (u8), _, "
      "Box<dyn Fn(&str) -> Result<(), E> + Send + 'static>);",
      "struct S(Vec<Vec<u8>>, HashMap<K, Vec<Option<V>>>, &&T, Foo<'a, 3, -1, { N }, N>, "
      "Foo<Item = u8, Item: Clone, N = 3>, Vec::<u8>, ::std::vec::Vec<u8>);",
      "struct S(<<T as A>::B as C>::D, Box<Error + Send>, &'static (dyn Any + Send));",
  };
  for (const char* text : cases) {
    Src src(text);
    auto item = parse_item_from(*src.buf, src.call_site);
    // Stops before the item is dereferenced, which needs a successful result.
    ASSERT_TRUE(item.ok()) << text << "\n" << src.describe(item.error());
    EXPECT_EQ(item->range.begin, 0u) << text;
    // Ranges are half-open token indexes, so an end equal to size() means the last token, such as
    // a closing `;`, belongs to the item.
    EXPECT_EQ(item->range.end, src.buf->size()) << text;
  }
}

TEST(ParserItems, FieldTypesAndNamesPrintAsWritten) {
  struct Case {
    const char* source;
    std::vector<std::string> field_texts;  // Field.range of each field
    std::vector<std::string> type_texts;
  };
  // A field's range takes in its attributes and visibility but not the comma after it. The commas
  // inside `HashMap<K, Vec<V>>` are not in a token group, so the type parser has to read past them
  // itself.
  const Case cases[] = {
      {"struct S { #[a] pub a: Vec<Vec<u8>>, b: HashMap<K, Vec<V>>, }",
       {"#[a] pub a: Vec<Vec<u8>>", "b: HashMap<K, Vec<V>>"},
       {"Vec<Vec<u8>>", "HashMap<K, Vec<V>>"}},
      {"struct S(pub(crate) &&'a T, Option<Vec<u8>>, #[x] <T as A<B>>::C) where T: A;",
       {"pub(crate) &&'a T", "Option<Vec<u8>>", "#[x] <T as A<B>>::C"},
       {"&&'a T", "Option<Vec<u8>>", "<T as A<B>>::C"}},
      {"struct S { f: fn() -> Vec<u8>, g: Box<dyn Fn(u8) -> u8 + Send> }",
       {"f: fn() -> Vec<u8>", "g: Box<dyn Fn(u8) -> u8 + Send>"},
       {"fn() -> Vec<u8>", "Box<dyn Fn(u8) -> u8 + Send>"}},
  };
  for (const auto& c : cases) {
    Src src(c.source);
    Item item = item_of(src);
    // Guards the indexing below against a parse that found fewer fields.
    ASSERT_EQ(item.fields.fields.size(), c.field_texts.size()) << c.source;
    for (std::size_t i = 0; i < c.field_texts.size(); ++i) {
      EXPECT_EQ(src.of(item.fields.fields[i].range), norm(c.field_texts[i])) << c.source;
      EXPECT_EQ(src.of(item.fields.fields[i].ty.range), norm(c.type_texts[i])) << c.source;
    }
  }
}

TEST(ParserItems, StructShapes) {
  {
    Src src("pub struct A<'a, T: Clone, const N: usize> { a: &'a T }");
    Item item = item_of(src);
    EXPECT_EQ(item.kind, ItemKind::Struct);
    EXPECT_EQ(item.ident.name, "A");
    // `keyword` is a token index into the buffer, not a span or a copy of the text.
    EXPECT_EQ(src.buf->text_of(item.keyword), "struct");
    EXPECT_EQ(src.of(item.vis), "pub");
    EXPECT_EQ(item.fields.kind, FieldsKind::Named);
    EXPECT_EQ(src.of(item.fields.range), norm("{ a: &'a T }"));
    ASSERT_EQ(item.generics.params.size(), 3u);
    EXPECT_EQ(item.generics.params[0].kind, GenericParamKind::Lifetime);
    // The name of a lifetime parameter leaves out the quote.
    EXPECT_EQ(item.generics.params[0].ident.name, "a");
    EXPECT_EQ(item.generics.params[1].kind, GenericParamKind::Type);
    EXPECT_EQ(src.of(item.generics.params[1].range), norm("T: Clone"));
    EXPECT_EQ(item.generics.params[2].kind, GenericParamKind::Const);
    EXPECT_EQ(item.generics.params[2].ident.name, "N");
    // The parameter list's range includes both angle brackets, while a parameter's own range, as
    // in `T: Clone`, has no comma.
    EXPECT_EQ(src.of(item.generics.params_range), norm("<'a, T: Clone, const N: usize>"));
    EXPECT_FALSE(item.generics.where_clause.has_value());
  }
  {
    // In a tuple struct the where clause follows the fields, so the parser has to fill in the
    // generics after it has read them.
    Src src("struct A<T>(T) where T: Clone, U: Send,;");
    Item item = item_of(src);
    EXPECT_EQ(item.fields.kind, FieldsKind::Unnamed);
    EXPECT_EQ(src.of(item.fields.range), "(T)");
    ASSERT_TRUE(item.generics.where_clause.has_value());
    // The trailing comma does not start a third predicate, yet the clause's range below includes
    // it.
    EXPECT_EQ(item.generics.where_clause->predicate_count, 2u);
    EXPECT_EQ(src.of(item.generics.where_clause->range), norm("where T: Clone, U: Send,"));
    EXPECT_FALSE(item.fields.fields[0].ident.has_value());
    EXPECT_TRUE(item.vis.empty());
  }
  {
    // `where` without predicates: present, but its range is empty.
    Src src("struct A where;");
    Item item = item_of(src);
    EXPECT_EQ(item.fields.kind, FieldsKind::Unit);
    EXPECT_TRUE(item.fields.range.empty());
    ASSERT_TRUE(item.generics.where_clause.has_value());
    EXPECT_EQ(item.generics.where_clause->predicate_count, 0u);
    EXPECT_TRUE(item.generics.where_clause->range.empty());
    // An empty range has no token to point at, so the error falls back to the call site passed in.
    Error e = error_spanning(item.generics.where_clause->range, src.call_site, "m");
    EXPECT_EQ(src.describe(e), "m @ <call site>");
  }
  {
    Src src("struct A<> {}");
    Item item = item_of(src);
    // Empty brackets are kept apart from absent ones: there are no parameters, but the flag is set
    // and the range still prints `<>`.
    EXPECT_TRUE(item.generics.has_brackets);
    EXPECT_TRUE(item.generics.params.empty());
    EXPECT_EQ(src.of(item.generics.params_range), "<>");
  }
}

TEST(ParserItems, EnumAndUnionShapes) {
  // Discriminants are arbitrary expressions. The comma in `f(1, 2)` lies inside a group and must
  // not end the variant, while the one after `1 << 2` must.
  Src src(
      "enum E<T> where T: X { #[a] A, B(u8, T), C { x: u8 }, D = 1 << 2, F = f(1, 2), G = { 1 }, "
      "}");
  Item item = item_of(src);
  EXPECT_EQ(item.kind, ItemKind::Enum);
  EXPECT_EQ(src.buf->text_of(item.keyword), "enum");
  ASSERT_EQ(item.variants.size(), 6u);
  EXPECT_EQ(item.variants[0].attrs.size(), 1u);
  EXPECT_EQ(item.variants[0].fields.kind, FieldsKind::Unit);
  EXPECT_EQ(item.variants[1].fields.kind, FieldsKind::Unnamed);
  EXPECT_EQ(item.variants[1].fields.fields.size(), 2u);
  EXPECT_EQ(item.variants[2].fields.kind, FieldsKind::Named);
  // The discriminant starts after the `=`; the variant's range in the next check includes the name
  // and the `=` too.
  EXPECT_EQ(src.of(item.variants[3].discriminant), norm("1 << 2"));
  EXPECT_EQ(src.of(item.variants[3].range), norm("D = 1 << 2"));
  EXPECT_EQ(src.of(item.variants[4].discriminant), norm("f(1, 2)"));
  EXPECT_EQ(src.of(item.variants[5].discriminant), norm("{ 1 }"));
  // A variant without `=` has an empty range here, which is how the two forms are told apart.
  EXPECT_TRUE(item.variants[0].discriminant.empty());
  ASSERT_TRUE(item.generics.where_clause.has_value());

  // `union` is an ordinary identifier elsewhere in Rust and acts as a keyword by its position
  // here.
  Src u("pub union U<T: Copy> { a: T, b: f32 }");
  Item un = item_of(u);
  EXPECT_EQ(un.kind, ItemKind::Union);
  EXPECT_EQ(u.buf->text_of(un.keyword), "union");
  EXPECT_EQ(un.fields.kind, FieldsKind::Named);
  EXPECT_EQ(un.fields.fields.size(), 2u);
}

TEST(ParserItems, Visibility) {
  struct Case {
    const char* source;
    const char* vis;  // of the first field
  };
  // What follows decides: `crate u8` is a visibility and a type, but in `crate::A` the `::` makes
  // `crate` the start of a path and the visibility is empty.
  const Case cases[] = {
      {"struct S(pub u8);", "pub"},
      {"struct S(pub(crate) u8);", "pub(crate)"},
      {"struct S(pub(super) u8);", "pub(super)"},
      {"struct S(pub(self) u8);", "pub(self)"},
      {"struct S(pub(in crate::a) u8);", "pub(in crate::a)"},
      {"struct S(crate u8);", "crate"},
      {"struct S(crate::A);", ""},
      {"struct S(pub (u8, u16));", "pub"},  // a tuple type, not a restriction
      {"struct S(u8);", ""},
  };
  for (const auto& c : cases) {
    Src src(c.source);
    Item item = item_of(src);
    // The wrong reading of a case could also change the number of fields, so the count is checked
    // before the first field is used.
    ASSERT_EQ(item.fields.fields.size(), 1u) << c.source;
    EXPECT_EQ(src.of(item.fields.fields[0].vis), norm(c.vis)) << c.source;
  }
}

TEST(ParserItems, Attributes) {
  Src src(
      "#[a] #[a::b(c, d)] #[x = \"v\"] #[unsafe(no_mangle)] #[::m[1]] #[doc = r\"x\"] struct S;");
  Item item = item_of(src);
  ASSERT_EQ(item.attrs.size(), 6u);
  const auto& a = item.attrs;
  // The meta kind follows from what comes after the path: nothing gives Path, a group gives List,
  // and `=` gives NameValue.
  EXPECT_EQ(a[0].meta, MetaKind::Path);
  ASSERT_NE(a[0].path.as_ident(), nullptr);
  EXPECT_EQ(a[0].path.as_ident()->name, "a");
  EXPECT_EQ(a[1].meta, MetaKind::List);
  EXPECT_EQ(a[1].path.segments.size(), 2u);
  // as_ident() gives null unless the path is one plain name, so the two segments of `a::b` must
  // not pass for an identifier.
  EXPECT_EQ(a[1].path.as_ident(), nullptr);
  EXPECT_EQ(src.buf->tokens[a[1].group].delim, Delimiter::Parenthesis);
  // A group token's `end` is the index just past its contents, so the range from the group token
  // to `end` prints the whole `(c, d)`.
  EXPECT_EQ(src.of(TokenRange{src.buf.get(), a[1].group, src.buf->tokens[a[1].group].end}),
            norm("(c, d)"));
  EXPECT_EQ(a[2].meta, MetaKind::NameValue);
  EXPECT_EQ(src.buf->text_of(a[2].eq), "=");
  EXPECT_EQ(a[3].meta, MetaKind::List);
  // `unsafe(no_mangle)` gets no kind of its own: it is a list whose path is the name `unsafe`.
  EXPECT_EQ(a[3].path.as_ident()->name, "unsafe");
  EXPECT_EQ(a[4].meta, MetaKind::List);
  // The leading `::` is a flag on the path and does not add an empty segment. Square brackets
  // count as a list just as parentheses do.
  EXPECT_TRUE(a[4].path.leading_colon);
  EXPECT_EQ(src.buf->tokens[a[4].group].delim, Delimiter::Bracket);
  EXPECT_EQ(src.of(a[1].range), norm("#[a::b(c, d)]"));
  for (const auto& attr : a) EXPECT_EQ(attr.style, AttrStyle::Outer);

  Src inner("#![allow(x)] #![doc = \"y\"] struct S;");
  ParseStream in = inner.stream();
  // Inner attributes are read by a separate call that must come before parse_item; it stops at the
  // first token that is not one, which leaves the stream at `struct`.
  auto attrs = parse_inner_attributes(in);
  ASSERT_TRUE(attrs.ok());
  ASSERT_EQ(attrs->size(), 2u);
  EXPECT_EQ((*attrs)[0].style, AttrStyle::Inner);
  EXPECT_EQ(inner.of((*attrs)[0].range), norm("#![allow(x)]"));
  EXPECT_TRUE(parse_item(in).ok());
}

// Items of other kinds are read whole, as one opaque item each.
TEST(ParserItems, OpaqueItemsEndWhereTheLanguageEndsThem) {
  struct Case {
    const char* source;
    ItemKind kind;
  };
  // The end of an item depends on its kind. The `>` in `Fn() -> u8` must not close the generics,
  // the braces in `A<{ N }>` are not the impl's body, and `A { a: 1 }` in a const is followed by
  // the `;` that really ends it. A macro call in braces ends at the brace, while one in
  // parentheses takes the `;` with it.
  const Case cases[] = {
      {"pub fn f<T: Fn() -> u8>(x: T) -> impl Fn() -> u8 where T: Clone { x }", ItemKind::Fn},
      {"const unsafe fn f();", ItemKind::Fn},
      {"pub(crate) async fn f() {}", ItemKind::Fn},
      {"extern \"C\" fn f() {}", ItemKind::Fn},
      {"unsafe impl<const N: usize> Send for A<{ N }> where A<{ N }>: Sized {}", ItemKind::Impl},
      {"impl<T> Foo for Bar<T> where T: Iterator<Item = u8> {}", ItemKind::Impl},
      {"pub trait T: A { fn f(); }", ItemKind::Trait},
      {"unsafe auto trait T {}", ItemKind::Trait},
      {"trait A = B + C;", ItemKind::TraitAlias},
      {"mod m;", ItemKind::Mod},
      {"pub mod m { struct A; fn f() {} }", ItemKind::Mod},
      {"type A<T> = Vec<T>;", ItemKind::TypeAlias},
      {"const X: A = A { a: 1 };", ItemKind::Const},
      {"pub static mut X: [u8; 3] = [1, 2, 3];", ItemKind::Static},
      {"use a::{b, c::*};", ItemKind::Use},
      {"extern crate alloc as a;", ItemKind::ExternCrate},
      {"extern \"C\" { fn f(); }", ItemKind::ForeignMod},
      {"unsafe extern { fn f(); }", ItemKind::ForeignMod},
      {"macro_rules! m { () => {}; }", ItemKind::Macro},
      {"macro_rules! m ( () => {} );", ItemKind::Macro},
      {"m!(x);", ItemKind::Macro},
      {"::a::m! { struct S; }", ItemKind::Macro},
      {";", ItemKind::Other},
  };
  for (const auto& c : cases) {
    // Each item is followed by a struct that must parse right after it.
    Src src(std::string(c.source) + " struct Z;");
    // One stream reads both items in turn; parse_item_from would reject the second one as leftover
    // input.
    ParseStream in = src.stream();
    auto item = parse_item(in);
    ASSERT_TRUE(item.ok()) << c.source << "\n" << src.describe(item.error());
    EXPECT_EQ(item->kind, c.kind) << c.source;
    // The range has to include the visibility and the final `;` or body, and nothing of the struct
    // behind it.
    EXPECT_EQ(src.of(item->range), norm(c.source)) << c.source;
    auto next = parse_item(in);
    ASSERT_TRUE(next.ok()) << c.source;
    // Reading too far would swallow part of `struct Z;`, and stopping early would leave a token in
    // front of it. Either one shows up here or in the range check above.
    EXPECT_EQ(next->kind, ItemKind::Struct) << c.source;
    EXPECT_TRUE(in.is_empty()) << c.source;
  }
}

// --- types ------------------------------------------------------------------

TEST(ParserTypes, Kinds) {
  struct Case {
    const char* source;
    TypeKind kind;
    std::vector<std::string> elems;  // texts of elems
  };
  // `elems` holds the directly nested types: the target of a reference or pointer, the members of
  // a tuple, the self type of a qualified path. Generic arguments live in the path, so `Box<...>`
  // has none. A trailing comma is what separates the tuple `(T,)` from the parenthesised `(T)`,
  // and `&&T` is a reference whose element is `&T`.
  const Case cases[] = {
      {"u8", TypeKind::Path, {}},
      {"::std::vec::Vec<u8>", TypeKind::Path, {}},
      {"Self", TypeKind::Path, {}},
      {"&'a mut T", TypeKind::Reference, {"T"}},
      {"&&T", TypeKind::Reference, {"&T"}},
      {"&dyn A", TypeKind::Reference, {"dyn A"}},
      {"*const T", TypeKind::Ptr, {"T"}},
      {"*mut *const T", TypeKind::Ptr, {"*const T"}},
      {"[T]", TypeKind::Slice, {"T"}},
      {"[T; N * 2]", TypeKind::Array, {"T"}},
      {"()", TypeKind::Tuple, {}},
      {"(T,)", TypeKind::Tuple, {"T"}},
      {"(A, B<C, D>)", TypeKind::Tuple, {"A", "B<C, D>"}},
      {"(T)", TypeKind::Paren, {"T"}},
      {"!", TypeKind::Never, {}},
      {"impl Fn(u8) -> u8 + Send + 'a", TypeKind::ImplTrait, {}},
      {"impl Trait + use<'a, T>", TypeKind::ImplTrait, {}},
      {"dyn Send + Sync", TypeKind::TraitObject, {}},
      {"dyn 'a + Send", TypeKind::TraitObject, {}},
      {"dyn for<'a> Fn(&'a u8)", TypeKind::TraitObject, {}},
      {"Error + Send", TypeKind::TraitObject, {}},
      {"for<'a> Fn(&'a u8) + Send", TypeKind::TraitObject, {}},
      {"fn()", TypeKind::BareFn, {}},
      {"for<'a> unsafe extern \"C\" fn(x: &'a u8, _: u8, ...) -> u8", TypeKind::BareFn, {}},
      {"m!(x y)", TypeKind::Macro, {}},
      {"a::m![x]", TypeKind::Macro, {}},
      {"_", TypeKind::Infer, {}},
      {"<T as Iterator>::Item", TypeKind::Path, {"T"}},
      {"<T>::Item", TypeKind::Path, {"T"}},
      {"Box<dyn ?Sized + ~const A + (B)>", TypeKind::Path, {}},
  };
  for (const auto& c : cases) {
    Src src(c.source);
    Type ty = type_of(src);
    EXPECT_EQ(ty.kind, c.kind) << c.source;
    // The type must take the whole source, for instance the return type and the ` + Send + 'a`
    // after `impl Fn(u8)`.
    EXPECT_EQ(src.of(ty.range), norm(c.source)) << c.source;
    ASSERT_EQ(ty.elems.size(), c.elems.size()) << c.source;
    for (std::size_t i = 0; i < c.elems.size(); ++i)
      EXPECT_EQ(src.of(ty.elems[i].range), norm(c.elems[i])) << c.source;
  }
}

TEST(ParserTypes, ReferenceBindsTighterThanPlus) {
  // `&A + B` is not one type: the reference ends before `+`.
  Src src("&A + B");
  // Reads from a stream because parse_type may leave tokens behind; parse_type_from reports them
  // as unexpected.
  ParseStream in = src.stream();
  auto ty = parse_type(in);
  ASSERT_TRUE(ty.ok());
  EXPECT_EQ(ty->kind, TypeKind::Reference);
  EXPECT_EQ(src.of(ty->range), norm("&A"));
  // The stream must stand exactly on the `+`, so that the caller can decide what it means.
  EXPECT_TRUE(in.peek_punct("+"));
}

TEST(ParserTypes, PathSegmentsAndArguments) {
  // Eleven arguments mix the forms that start alike: `N`, `Item = u8`, `Item: Clone + 'a` and `K =
  // 3` all begin with a name and are told apart by the tokens after it.
  Src src("a::B<'a, T, 3, -1, { N }, N, Item = u8, Item: Clone + 'a, K = 3, G<'b> = T, true>");
  Type ty = type_of(src);
  ASSERT_EQ(ty.kind, TypeKind::Path);
  ASSERT_EQ(ty.path.segments.size(), 2u);
  EXPECT_EQ(ty.path.segments[0].ident.name, "a");
  EXPECT_EQ(ty.path.segments[0].args_kind, PathArgsKind::None);
  const PathSegment& b = ty.path.segments[1];
  EXPECT_EQ(b.ident.name, "B");
  EXPECT_EQ(b.args_kind, PathArgsKind::AngleBracketed);
  using K = GenericArgKind;
  // A lone `N` counts as a type, since the syntax does not show whether it names a constant. `3`,
  // `-1`, `{ N }` and `true` can be recognised as constants.
  const std::vector<K> kinds = {K::Lifetime,   K::Type,      K::Const,     K::Const,
                                K::Const,      K::Type,      K::AssocType, K::Constraint,
                                K::AssocConst, K::AssocType, K::Const};
  const std::vector<std::string> texts = {"'a",    "T",         "3",         "-1",
                                          "{ N }", "N",         "Item = u8", "Item: Clone + 'a",
                                          "K = 3", "G<'b> = T", "true"};
  // The sizes have to match before the three lists are walked with one index.
  ASSERT_EQ(b.args.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(b.args[i].kind, kinds[i]) << texts[i];
    EXPECT_EQ(src.of(b.args[i].range), norm(texts[i]));
    // The vector `type` has one element for a Type argument and is empty otherwise. For `Item =
    // u8` the `u8` is part of the argument's range but is not stored there.
    EXPECT_EQ(b.args[i].type.size(), kinds[i] == K::Type ? 1u : 0u) << texts[i];
  }
  EXPECT_EQ(src.of(b.args[1].type[0].range), "T");
  EXPECT_EQ(ty.path.as_ident(), nullptr);

  Src fn("Fn(A, B) -> C");
  Type f = type_of(fn);
  ASSERT_EQ(f.path.segments.size(), 1u);
  EXPECT_EQ(f.path.segments[0].args_kind, PathArgsKind::Parenthesized);
  // The inputs of `Fn(A, B)` are not stored as generic arguments; the segment's kind is what
  // records the parentheses.
  EXPECT_TRUE(f.path.segments[0].args.empty());
  EXPECT_EQ(f.path.as_ident(), nullptr);

  // The `::` before `<` is part of the same segment and does not begin a second one.
  Src turbofish("Vec::<u8>");
  Type t = type_of(turbofish);
  ASSERT_EQ(t.path.segments.size(), 1u);
  EXPECT_EQ(t.path.segments[0].args.size(), 1u);

  Src plain("State");
  Type p = type_of(plain);
  ASSERT_NE(p.path.as_ident(), nullptr);
  EXPECT_EQ(p.path.as_ident()->name, "State");
}

TEST(ParserTypes, QualifiedSelfPathHoldsTheRest) {
  // The path's segments start after the closing `>::`, here with `Assoc` and `State`; `T` is kept
  // as the type's element, and the segments of `Trait<U>` are not in the path.
  Src src("<T as Trait<U>>::Assoc::State<X>");
  Type ty = type_of(src);
  ASSERT_EQ(ty.kind, TypeKind::Path);
  EXPECT_TRUE(ty.has_qself);
  ASSERT_EQ(ty.path.segments.size(), 2u);
  EXPECT_EQ(ty.path.segments[0].ident.name, "Assoc");
  EXPECT_EQ(ty.path.segments[1].ident.name, "State");
  EXPECT_EQ(ty.path.segments[1].args.size(), 1u);
  EXPECT_EQ(ty.path.as_ident(), nullptr);  // never a bare name

  Src short_form("<T>::X");
  Type s = type_of(short_form);
  EXPECT_TRUE(s.has_qself);
  // The path has a single segment `X`, but as_ident() still gives null. Code that looks for a
  // plain parameter name would otherwise mistake `<T>::X` for `X`.
  EXPECT_EQ(s.path.as_ident(), nullptr);
}

// `>>`, `>=` and `&&` are single tokens to the host; a generic list closes
// on the first `>` and leaves the rest.
TEST(ParserTypes, JointPunctuationSplits) {
  Src src("Vec<Vec<u8>>");
  Type ty = type_of(src);
  ASSERT_EQ(ty.path.segments[0].args.size(), 1u);
  const Type& inner = ty.path.segments[0].args[0].type[0];
  EXPECT_EQ(src.of(inner.range), norm("Vec<u8>"));
  // The four tokens are `Vec`, `<`, `u8` and `>`. A fifth would mean that the inner list had also
  // taken the outer `>`.
  EXPECT_EQ(inner.range.end - inner.range.begin, 4u);

  Src ge("A<B>=");
  ParseStream in = ge.stream();
  auto t = parse_type(in);
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(ge.of(t->range), norm("A<B>"));
  // The `=` half of `>=` stays in the stream as a token of its own, which a parameter default such
  // as `T = A<B>` followed by more input relies on in the same way.
  EXPECT_TRUE(in.peek_punct("="));

  Src nested("<<A as B>::C as D>::E");
  Type q = type_of(nested);
  EXPECT_TRUE(q.has_qself);
  ASSERT_EQ(q.elems.size(), 1u);
  // The element of the outer type is `<A as B>::C`, which has a self type of its own, so the
  // nested opening `<<` was read as two brackets.
  EXPECT_TRUE(q.elems[0].has_qself);
}

TEST(ParserTypes, InvisibleGroupIsAType) {
  // The buffer is filled by hand because Rust source text has no spelling for an invisible group.
  auto buf = std::make_shared<TokenBuffer>();
  // open_group returns the index of the group token, and close_group needs that index to set where
  // the group ends.
  std::uint32_t g = buf->open_group(Delimiter::None, 1);
  buf->push_ident("Vec", false, 2);
  buf->push_punct('<', Spacing::Alone, 3);
  buf->push_ident("u8", false, 4);
  buf->push_punct('>', Spacing::Alone, 5);
  buf->close_group(g, 6);
  auto ty = parse_type_from(*buf, 0);
  ASSERT_TRUE(ty.ok());
  EXPECT_EQ(ty->kind, TypeKind::Group);
  ASSERT_EQ(ty->elems.size(), 1u);
  EXPECT_EQ(ty->elems[0].kind, TypeKind::Path);
  EXPECT_EQ(ty->range.begin, 0u);
  // The range starts at the group token itself, not at `Vec`, and ends after the fifth and last
  // token.
  EXPECT_EQ(ty->range.end, buf->size());
}

TEST(ParserTypes, StructuralEquality) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Blanks do not matter, but the tokens do: `(A, B,)` has one comma more than `(A, B)`, and a raw
  // name differs from the plain one. No names are resolved, so `app::AppState` differs from
  // `AppState`.
  const Case cases[] = {
      {"AppState", "AppState", true},  {"AppState", "app::AppState", false},
      {"Vec<u8>", "Vec < u8 >", true}, {"Vec<u8>", "Vec<u16>", false},
      {"&'a T", "& 'a T", true},       {"(A, B)", "(A, B,)", false},
      {"[u8; 4]", "(u8, 4)", false},   {"r#type", "type", false},
  };
  for (const auto& c : cases) {
    Src a(c.a), b(c.b);
    ParseStream sa = a.stream(), sb = b.stream();
    auto ta = parse_type(sa);
    auto tb = parse_type(sb);
    // `(u8, 4)` leaves through this branch as well, since `4` is not a type. A case expected to be
    // equal fails here if either side does not parse.
    if (!ta.ok() || !tb.ok()) {
      // `type` alone is a keyword, not a type name; compare the raw tokens.
      EXPECT_FALSE(c.same);
      continue;
    }
    EXPECT_EQ(same_tokens(ta->range, tb->range), c.same) << c.a << " vs " << c.b;
  }
}

TEST(ParserTypes, TypeFromIdent) {
  // The fields are the name, whether it is raw, and the span.
  Ident id{"S", false, 7};
  Type ty = type_from_ident(id);
  EXPECT_EQ(ty.kind, TypeKind::Path);
  ASSERT_NE(ty.path.as_ident(), nullptr);
  EXPECT_EQ(ty.path.as_ident()->name, "S");
  // The made-up type has a real range over one token in a buffer of its own, so code that prints
  // or compares ranges needs no special case for it.
  ASSERT_EQ(ty.range.end - ty.range.begin, 1u);
  EXPECT_EQ(ty.range.buf->tokens[ty.range.begin].span, 7u);
  EXPECT_EQ(ty.range.first_span(0), 7u);
  Src s("S");
  // The source's `S` has span 0 and the made-up one span 7, yet they are equal: the comparison
  // ignores spans.
  EXPECT_TRUE(same_tokens(ty.range, type_of(s).range));
}

// A made-up type owns its tokens: copies share them, copied and assigned in
// any order, and they live as long as the last copy.
TEST(ParserTypes, TypeFromIdentCopiesOutliveTheOriginal) {
  std::vector<Type> copies;
  // Starts out with tokens of its own, so the assignment in the block below has to replace them.
  Type assigned = type_from_ident(Ident{"T", false, 1});
  {
    const Type original = type_from_ident(Ident{"S", true, 7});
    copies.assign(3, original);
    // Assigns from a copy and not from the original, to build a chain of owners.
    assigned = copies[0];
    const Type& same = copies[1];
    copies[1] = same;  // self-assignment keeps the tokens
    // Assigns the path by itself; its range must still refer to the buffer that the rest of the
    // copy uses, which the loop checks by comparing pointers.
    copies[2].path = original.path;
  }
  copies.push_back(assigned);
  // Clearing this variable must not affect the copy just pushed into the vector. The original is
  // gone as well, since its block has ended.
  assigned = Type{};
  for (const Type& c : copies) {
    ASSERT_NE(c.range.buf, nullptr);
    // `r#S` shows that the raw flag is kept in the token.
    EXPECT_EQ(to_string(*c.range.buf, c.range.begin, c.range.end), "r#S");
    EXPECT_EQ(c.path.range.buf, c.range.buf);
    EXPECT_EQ(c.path.segments.at(0).range.first_span(0), 7u);
  }
}

// --- errors -----------------------------------------------------------------

enum class Entry { Item, Struct, Type };

// Runs one entry point and returns `ok` or the described error, so that success and failure fit in
// one table. The text is built while `src` is alive, because positions are looked up in its
// ranges.
std::string error_of(Entry entry, const char* source) {
  Src src(source);
  switch (entry) {
    case Entry::Item: {
      auto r = parse_item_from(*src.buf, src.call_site);
      return r.ok() ? "ok" : src.describe(r.error());
    }
    case Entry::Struct: {
      auto r = parse_struct_from(*src.buf, src.call_site);
      return r.ok() ? "ok" : src.describe(r.error());
    }
    case Entry::Type: {
      auto r = parse_type_from(*src.buf, src.call_site);
      return r.ok() ? "ok" : src.describe(r.error());
    }
  }
  // The three enumerators return above; this line keeps a return on the path after the switch.
  return "";
}

TEST(ParserErrors, MessagesAndPositions) {
  // The list of what can start a type, shared by the cases below, where it follows the
  // end-of-input wording or stands alone in front of an unexpected token.
  const std::string kType =
      "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, `<`, "
      "`dyn`, square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime";
  struct Case {
    Entry entry;
    const char* source;
    std::string expected;
  };
  // The end of input is reported at the closing bracket inside a group and at the call site at top
  // level: `struct S { a }` points at `}`, `struct S(u8)` at the call site. `<` does not form a
  // group, so the unclosed `Vec<u8` gets through the lexer and fails in the parser. For a wrong
  // kind of item the position is the keyword, not the attribute or `pub` before it.
  const Case cases[] = {
      {Entry::Struct, "#[derive(X)] pub enum E { A }", "expected `struct` @ enum"},
      {Entry::Struct, "union U { a: u8 }", "expected `struct` @ union"},
      {Entry::Struct, "fn f() {}", "expected `struct` @ fn"},
      {Entry::Struct, "struct S { a: u8 }", "ok"},
      {Entry::Item, "struct S { a: u8 } x", "unexpected token @ x"},
      {Entry::Item, "struct S(u8) x", "expected `;` @ x"},
      {Entry::Item, "struct S(u8)", "unexpected end of input, expected `;` @ <call site>"},
      {Entry::Item, "struct S { a }", "unexpected end of input, expected `:` @ }"},
      {Entry::Item, "struct S { a: }", "unexpected end of input, " + kType + " @ }"},
      {Entry::Item, "struct S { a: u8 b: u8 }", "expected `,` @ b"},
      {Entry::Item, "struct S",
       "unexpected end of input, expected one of: `where`, parentheses, curly braces, `;` @ "
       "<call site>"},
      {Entry::Item, "struct S<T> where T: Clone",
       "unexpected end of input, expected curly braces or `;` @ <call site>"},
      {Entry::Item, "enum E { A = }", "unexpected end of input, expected expression @ }"},
      {Entry::Item, "1", "expected item @ 1"},
      {Entry::Type, "", "unexpected end of input, " + kType + " @ <call site>"},
      {Entry::Type, "1", kType + " @ 1"},
      {Entry::Type, "Vec<u8", "unexpected end of input, expected `,` @ <call site>"},
      {Entry::Type, "(A B)", "expected `,` @ B"},
      {Entry::Type, "[u8;]", "unexpected end of input, expected expression @ ]"},
      {Entry::Type, "*T", "expected `mut` or `const` @ T"},
      {Entry::Type, "u8 u8", "unexpected token @ u8"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.entry, c.source), c.expected) << c.source;
}

TEST(ParserErrors, ErrorSpanning) {
  Src src("struct S<T, U>(T);");
  Item item = item_of(src);
  // The range runs from `<` to `>`, so the message gets different start and end spans and
  // describe() prints both.
  Error e = error_spanning(item.generics.params_range, src.call_site, "m");
  EXPECT_EQ(src.describe(e), "m @ < .. >");
  // A range ending in a group ends at the whole group.
  Error f = error_spanning(item.fields.range, src.call_site, "m");
  EXPECT_EQ(src.describe(f), "m @ (T)");
  Error g = error_spanning(TokenRange{}, src.call_site, "m");
  EXPECT_EQ(src.describe(g), "m @ <call site>");
}

// --- parse stream -----------------------------------------------------------

TEST(ParseStreamTest, LookaheadMessages) {
  struct Case {
    const char* source;  // parsed inside `( ... )`
    // The number of failed peeks made before the error is asked for.
    int candidates;
    std::string expected;
  };
  // The wording grows with the count: nothing listed, one name, two joined by `or`, then `one of`
  // with commas. At the end of the input the same list follows `unexpected end of input`.
  const Case cases[] = {
      {"(x)", 0, "unexpected token @ x"},
      {"()", 0, "unexpected end of input @ )"},
      {"(x)", 1, "expected `via` @ x"},
      {"(x)", 2, "expected `via` or `,` @ x"},
      {"(x)", 3, "expected one of: `via`, `,`, string literal @ x"},
      {"()", 3, "unexpected end of input, expected one of: `via`, `,`, string literal @ )"},
  };
  for (const auto& c : cases) {
    Src src(c.source);
    ParseStream outer = src.stream();
    auto in = outer.parse_group(Delimiter::Parenthesis);
    ASSERT_TRUE(in.ok());
    Lookahead la(*in);
    // The conditions are cumulative, so a count of 3 makes all three peeks, in the order in which
    // the message lists them.
    if (c.candidates >= 1) {
      EXPECT_FALSE(la.peek_ident("via", "`via`"));
    }
    if (c.candidates >= 2) {
      EXPECT_FALSE(la.peek_punct(",", "`,`"));
    }
    if (c.candidates >= 3) {
      EXPECT_FALSE(la.peek_lit_str());
    }
    EXPECT_EQ(src.describe(la.error()), c.expected) << c.source << " " << c.candidates;
  }
  // A successful peek is not listed.
  Src src("via");
  ParseStream in = src.stream();
  Lookahead la(in);
  EXPECT_TRUE(la.peek_ident("via", "`via`"));
}

TEST(ParseStreamTest, PeeksAndExpects) {
  Src src("a :: b : : c -> 'x r#raw \"s\" b\"y\" (g) , ;");
  ParseStream in = src.stream();
  EXPECT_TRUE(in.peek_ident("a"));
  EXPECT_FALSE(in.peek_ident("b"));
  // The offset counts tokens from the current one: `a` is 0, the two colons are 1 and 2, and `b`
  // is 3.
  EXPECT_TRUE(in.peek_ident("b", 3));  // `::` is two tokens
  // A failed expect leaves the stream where it was, so the next statement can still read `a`.
  EXPECT_EQ(src.describe(in.expect_punct(",").error()), "expected `,` @ a");
  ASSERT_TRUE(in.parse_ident().ok());
  EXPECT_TRUE(in.peek_punct("::"));
  ASSERT_TRUE(in.expect_punct("::").ok());
  ASSERT_TRUE(in.expect_ident("b").ok());
  EXPECT_TRUE(in.peek_punct(":"));
  EXPECT_FALSE(in.peek_punct("::"));  // not joint
  // The next three steps pass the two separate colons and `c`.
  in.advance();
  in.advance();
  in.advance();  // c
  EXPECT_TRUE(in.peek_punct("->"));
  in.advance();
  in.advance();
  EXPECT_TRUE(in.peek_lifetime());
  // A lifetime is two tokens, the quote and the name, so passing it takes two steps, as does `->`
  // above.
  in.advance();
  in.advance();
  EXPECT_FALSE(in.peek_ident("raw"));  // raw identifiers are not keywords
  auto raw = in.parse_ident();
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(raw->name, "raw");
  EXPECT_TRUE(raw->raw);
  EXPECT_TRUE(in.peek_lit_str());
  auto lit = in.parse_lit_str();
  ASSERT_TRUE(lit.ok());
  EXPECT_EQ(lit->value, "s");
  EXPECT_FALSE(in.peek_lit_str());  // a byte string
  // The error does not consume the byte string; the advance() after it does.
  EXPECT_EQ(src.describe(in.parse_lit_str().error()), "expected string literal @ b\"y\"");
  in.advance();
  // Asking for the wrong delimiter fails without entering the group, and the error covers the
  // whole `(g)`. The next call can then open it with the right one.
  EXPECT_EQ(src.describe(in.parse_group(Delimiter::Bracket).error()),
            "expected square brackets @ (g)");
  auto g = in.parse_group(Delimiter::Parenthesis);
  ASSERT_TRUE(g.ok());
  EXPECT_TRUE(g->peek_ident("g"));
  EXPECT_EQ(src.at(g->end_span()), ")");
  // Opening the group already moved `in` past it, although `g` still has its content unread.
  EXPECT_EQ(src.describe(in.expect_empty().error()), "unexpected token @ ,");
  in.skip_to_end();
  EXPECT_TRUE(in.expect_empty().ok());
  EXPECT_EQ(src.describe(in.error("expected x")),
            "unexpected end of input, expected x @ <call site>");
}

TEST(ParseStreamTest, LeftoverCellIsSharedWithGroups) {
  Src src("(a b) c");
  ParseStream in = src.stream();
  auto g = in.parse_group(Delimiter::Parenthesis);
  ASSERT_TRUE(g.ok());
  g->advance();
  // The stream stands on `b` now, so `b` is recorded in the context that `in` shares.
  g->note_leftover();
  g->advance();
  g->note_leftover();  // empty now: records nothing
  ASSERT_TRUE(in.first_leftover().has_value());
  EXPECT_EQ(src.at(*in.first_leftover()), "b");
  // `in` stands on `c` here, but the cell is already filled and keeps the earlier token.
  in.note_leftover();  // the first one stays
  EXPECT_EQ(src.at(*in.first_leftover()), "b");
  Src other("x");
  // Another Src has a context of its own, so the leftover recorded above must not appear in it.
  EXPECT_FALSE(other.stream().first_leftover().has_value());
}

// A stream is a view into its context: copies are plain values, and the
// streams of groups, copies and probes all write the one leftover cell and
// count into the one depth.
static_assert(std::is_trivially_copyable_v<ParseStream>);
// Bounds the size to three pointers, so that streams stay cheap to pass and copy by value when
// probing ahead.
static_assert(sizeof(ParseStream) <= 3 * sizeof(void*));

TEST(ParseStreamTest, StreamsOfOneParseShareTheirContext) {
  Src src("(a (b c)) d");
  ParseStream in = src.stream();
  // From here on the copy is read and the original stays put: the position belongs to a stream,
  // the context is shared.
  ParseStream copy = in;
  auto outer = copy.parse_group(Delimiter::Parenthesis);
  ASSERT_TRUE(outer.ok());
  EXPECT_EQ(&outer->context(), &in.context());
  outer->advance();
  auto inner = outer->parse_group(Delimiter::Parenthesis);
  ASSERT_TRUE(inner.ok());
  inner->advance();
  // Recorded two groups down and by way of the copy, yet it is read back from the context itself
  // below.
  inner->note_leftover();
  ASSERT_TRUE(src.ctx->first_leftover().has_value());
  EXPECT_EQ(src.at(*src.ctx->first_leftover()), "c");
  EXPECT_TRUE(in.peek_group(Delimiter::Parenthesis));  // the original has not moved
  EXPECT_TRUE(copy.peek_ident("d"));
  // Whatever the group calls did to the depth counter must be undone by the time they return, even
  // though `outer` and `inner` still exist.
  EXPECT_EQ(src.ctx->depth(), 0);
}

// --- depth ------------------------------------------------------------------

std::shared_ptr<TokenBuffer> nested_groups(Delimiter d, std::size_t depth) {
  auto buf = std::make_shared<TokenBuffer>();
  std::vector<std::uint32_t> open;
  for (std::size_t i = 0; i < depth; ++i) open.push_back(buf->open_group(d, 1));
  buf->push_ident("u8", false, 2);
  // Groups are closed from the innermost outwards, by the indexes saved when they were opened.
  while (!open.empty()) {
    buf->close_group(open.back(), 3);
    open.pop_back();
  }
  return buf;
}

// Repeats prefix and suffix n times around the middle and lexes the result: `Vec<`, 2, `u8`, `>`
// gives `Vec<Vec<u8>>`. The tokens share span 1, because the depth tests check messages and not
// positions.
std::shared_ptr<TokenBuffer> repeated_prefix(const std::string& prefix, std::size_t n,
                                             const std::string& middle, const std::string& suffix) {
  std::string text;
  text.reserve(n * (prefix.size() + suffix.size()) + middle.size());
  for (std::size_t i = 0; i < n; ++i) text += prefix;
  text += middle;
  for (std::size_t i = 0; i < n; ++i) text += suffix;
  auto buf = std::make_shared<TokenBuffer>();
  EXPECT_TRUE(lex(
                  text, [](std::uint32_t, std::uint32_t) { return Span{1}; }, *buf)
                  .ok());
  return buf;
}

// Every nesting construct of types: 2,048 levels parse (rustc compiles them
// with a raised recursion limit; fewer in builds with large frames, see
// kAcceptedDepth), 100,000 fail with a clean error.
TEST(ParserDepth, DeepInputParsesToTheLimitAndFailsCleanlyBeyond) {
  struct Construct {
    const char* name;
    const char* prefix;
    const char* middle;
    const char* suffix;
  };
  // Prefix and suffix together must form a valid type at any depth. For tuples the suffix is `,)`,
  // since without the comma the case would repeat the one for parentheses.
  const Construct constructs[] = {
      {"references", "&", "u8", ""},
      {"mut references", "&'a mut ", "u8", ""},
      {"pointers", "*const ", "u8", ""},
      {"generics", "Vec<", "u8", ">"},
      {"turbofish", "a::Vec::<", "u8", ">"},
      {"parens", "(", "u8", ")"},
      {"tuples", "(", "u8", ",)"},
      {"slices", "[", "u8", "]"},
      {"arrays", "[", "u8", "; 1]"},
      {"bare fns", "fn() -> ", "u8", ""},
      {"bare fn params", "fn(", "u8", ")"},
      {"impl Fn", "impl Fn() -> ", "u8", ""},
      {"boxed dyn Fn", "Box<dyn Fn(", "u8", ")>"},
      {"paren bounds", "dyn (", "A", ")"},
      {"qself", "<", "T", ">::X"},
      {"qself as", "<", "T", " as A>::B"},
      {"const paths", "A<", "N", ">"},
      {"assoc types", "I<Item = ", "u8", ">"},
      {"for bounds", "for<'a> Fn(", "u8", ")"},
  };
  // The parser recurses once or more per level, so the accepted depth is tried on a large stack.
  zelk::testing::run_with_large_stack([&] {
    for (const auto& c : constructs) {
      const auto accepted =
          repeated_prefix(c.prefix, zelk::testing::kAcceptedDepth, c.middle, c.suffix);
      auto fine = parse_type_from(*accepted, 0);
      EXPECT_TRUE(fine.ok()) << c.name << ": "
                             << (fine.ok() ? "" : fine.error().messages().front().message);
      const auto too_deep = repeated_prefix(c.prefix, 100000, c.middle, c.suffix);
      auto deep = parse_type_from(*too_deep, 0);
      // Stops the lambda, since error() may be read for a failed result only.
      ASSERT_FALSE(deep.ok()) << c.name;
      EXPECT_EQ(deep.error().messages().front().message, "nesting too deep") << c.name;
    }
    // The same two depths for bare groups, this time including invisible ones, which the
    // text-based constructs above cannot express.
    for (Delimiter d : {Delimiter::Parenthesis, Delimiter::Bracket, Delimiter::None}) {
      const auto accepted = nested_groups(d, zelk::testing::kAcceptedDepth);
      EXPECT_TRUE(parse_type_from(*accepted, 0).ok());
      const auto too_deep = nested_groups(d, 100000);
      auto deep = parse_type_from(*too_deep, 0);
      ASSERT_FALSE(deep.ok());
      EXPECT_EQ(deep.error().messages().front().message, "nesting too deep");
    }
  });
}

// The limit is one counter for the whole parse: nesting spread over the
// groups and the bare prefixes of one type adds up, and a failed parse leaves
// the context balanced for the next one.
TEST(ParserDepth, LevelsAddUpAcrossGroupsAndPrefixes) {
  zelk::testing::run_with_large_stack([&] {
    std::string text;
    // Even steps add `[`, odd ones `(&`: 10,000 brackets, 10,000 parentheses and 10,000
    // references, 30,000 levels in total. Counters kept per group or per construct would see far
    // fewer.
    for (int i = 0; i < 20000; ++i) text += i % 2 ? "(&" : "[";
    text += "u8";
    // Walks back with the same parity rule, so the closing brackets mirror the opening ones; the
    // `&` has nothing to close.
    for (int i = 20000 - 1; i >= 0; --i) text += i % 2 ? ")" : "]";
    auto buf = std::make_shared<TokenBuffer>();
    ASSERT_TRUE(lex(
                    text, [](std::uint32_t, std::uint32_t) { return Span{1}; }, *buf)
                    .ok());
    ParseContext ctx(*buf);
    // Uses a context of its own and not parse_type_from, so that its depth can be read after the
    // failure.
    ParseStream in = ctx.stream(0);
    auto deep = parse_type(in);
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error().messages().front().message, "nesting too deep");
    // The error is returned through thousands of nested calls, and each level counted on the way
    // in has to be counted off again. A remainder would shrink the limit for the next parse on
    // this context.
    EXPECT_EQ(ctx.depth(), 0);
  });
}

TEST(ParserDepth, DeepFieldTypeInAnItem) {
  zelk::testing::run_with_large_stack([] {
    std::string text = "struct S { a: ";
    // Puts the nesting in a field's type, so the error has to come out through the field and item
    // parsers with its message unchanged.
    for (int i = 0; i < 100000; ++i) text += '[';
    text += "u8";
    for (int i = 0; i < 100000; ++i) text += ']';
    text += " }";
    auto whole = std::make_shared<TokenBuffer>();
    ASSERT_TRUE(lex(
                    text, [](std::uint32_t, std::uint32_t) { return Span{1}; }, *whole)
                    .ok());
    auto item = parse_item_from(*whole, 0);
    ASSERT_FALSE(item.ok());
    EXPECT_EQ(item.error().messages().front().message, "nesting too deep");
    // Parsing does not change the buffer, so the same tokens can be read a second time through the
    // struct entry point.
    auto as_struct = parse_struct_from(*whole, 0);
    EXPECT_FALSE(as_struct.ok());
  });
}

TEST(ParserDepth, LargeFlatInput) {
  // 10 MB of fields and tuple elements: flat input is read in a loop.
  std::string text = "struct S { ";
  for (int i = 0; i < 400000; ++i) text += "f" + std::to_string(i) + ": u8, ";
  text += "t: (";
  for (int i = 0; i < 400000; ++i) text += "u8, ";
  text += ") }";
  auto buf = std::make_shared<TokenBuffer>();
  ASSERT_TRUE(lex(
                  text, [](std::uint32_t, std::uint32_t) { return Span{1}; }, *buf)
                  .ok());
  auto item = parse_item_from(*buf, 0);
  ASSERT_TRUE(item.ok());
  // The 400,000 numbered fields plus the field `t`.
  ASSERT_EQ(item->fields.fields.size(), 400001u);
  // The comma after the last `u8` does not add an element.
  EXPECT_EQ(item->fields.fields.back().ty.elems.size(), 400000u);
}

// Tokens that come out of a macro's `$vis`, `$ty` and `$meta` fragments arrive
// wrapped in invisible groups.
TEST(ParserItems, InvisibleGroupsFromMacroFragments) {
  auto buf = std::make_shared<TokenBuffer>();
  // #[$meta] $vis struct S { $vis a: $ty }   with $meta = x, outer $vis = pub(crate),
  // field $vis empty, $ty = u8
  buf->push_punct('#', Spacing::Alone, 1);
  std::uint32_t attr = buf->open_group(Delimiter::Bracket, 2);
  // The invisible group stands inside the attribute's brackets, around the path, so the path
  // parser has to look through it to find `x`.
  std::uint32_t meta = buf->open_group(Delimiter::None, 3);
  buf->push_ident("x", false, 4);
  buf->close_group(meta, 3);
  buf->close_group(attr, 2);
  std::uint32_t vis = buf->open_group(Delimiter::None, 5);
  buf->push_ident("pub", false, 6);
  std::uint32_t restr = buf->open_group(Delimiter::Parenthesis, 7);
  buf->push_ident("crate", false, 8);
  buf->close_group(restr, 7);
  buf->close_group(vis, 5);
  buf->push_ident("struct", false, 9);
  buf->push_ident("S", false, 10);
  std::uint32_t body = buf->open_group(Delimiter::Brace, 11);
  // An empty `$vis` still leaves a group token behind; the field parser must accept it as a
  // visibility and go on to the name.
  std::uint32_t empty_vis = buf->open_group(Delimiter::None, 12);
  buf->close_group(empty_vis, 12);
  buf->push_ident("a", false, 13);
  buf->push_punct(':', Spacing::Alone, 14);
  std::uint32_t ty = buf->open_group(Delimiter::None, 15);
  buf->push_ident("u8", false, 16);
  buf->close_group(ty, 15);
  buf->close_group(body, 11);

  auto item = parse_struct_from(*buf, 0);
  ASSERT_TRUE(item.ok()) << item.error().messages().front().message;
  ASSERT_EQ(item->attrs.size(), 1u);
  ASSERT_NE(item->attrs[0].path.as_ident(), nullptr);
  EXPECT_EQ(item->attrs[0].path.as_ident()->name, "x");
  EXPECT_EQ(item->vis.begin, vis);
  // Four tokens: the invisible group, `pub`, the parenthesis group and `crate`. The wrapper
  // belongs to the visibility's range.
  EXPECT_EQ(item->vis.end, vis + 4);
  ASSERT_EQ(item->fields.fields.size(), 1u);
  const Field& f = item->fields.fields[0];
  EXPECT_EQ(f.vis.begin, empty_vis);
  // One token, the empty group itself. The range is therefore not empty, although no visibility is
  // written in it.
  EXPECT_EQ(f.vis.end, empty_vis + 1);
  EXPECT_EQ(f.ident->name, "a");
  // The wrapper around a type is kept as a node of its own, with the `u8` path as its element.
  EXPECT_EQ(f.ty.kind, TypeKind::Group);
  EXPECT_EQ(f.ty.elems[0].kind, TypeKind::Path);
}

// Literal forms seen in real crates, inside items that must still parse whole.
TEST(ParserItems, LiteralsInsideItems) {
  // These are C strings: the source of the third variant is `b'\''`, where the escaped quote must
  // not end the literal, and the second array length uses `b"\""` in the same way. Misreading one
  // would shift the tokens behind it.
  const char* cases[] = {
      "enum E { A = b'/' as isize, B = '/' as isize, C = b'\\'' as isize }",
      "struct S([u8; b\"\".len()], [u8; b\"\\\"\".len()]);",
      "const X: &[u8] = b\"\"; ",
  };
  for (const char* text : cases) {
    Src src(text);
    auto item = parse_item_from(*src.buf, src.call_site);
    EXPECT_TRUE(item.ok()) << text;
  }
}

// Random token soup from Rust's item and type vocabulary: every parser
// returns (no crash, no hang), and a success covers the whole input.
TEST(ParserRobustness, RandomTokenSequences) {
  const char* vocab[] = {"struct", "enum", "union", "pub",   "crate",  "where",  "for", "fn",
                         "impl",   "dyn",  "<",     ">",     ">>",     "::",     ":",   ",",
                         ";",      "=",    "&",     "*",     "'a",     "#",      "!",   "+",
                         "?",      "-",    "1",     "\"s\"", "_",      "T",      "mut", "const",
                         "as",     "->",   "...",   "in",    "extern", "unsafe", "S",   "u8"};
  // The same index names a pair in both arrays, and it is what the stack stores.
  const char* opens[] = {"(", "[", "{"};
  const char* closes[] = {")", "]", "}"};
  // Most prefixes lead into a struct or enum, so that the random tokens also reach the field,
  // variant and generics code instead of failing at the first token.
  const char* prefixes[] = {"", "struct S ", "struct S { a: ", "enum E { A(", "struct S<"};
  // The fixed seed makes the sequence the same on each run, so a failing text can be reproduced.
  std::uint32_t state = 12345;
  // A linear congruential generator. The unsigned arithmetic wraps by definition, and the result
  // is taken from the upper 16 bits, because the low bits of such a generator repeat quickly. The
  // value lies between 0 and n - 1.
  auto next = [&state](std::uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  for (int iter = 0; iter < 20000; ++iter) {
    std::string text = prefixes[next(5)];
    std::vector<int> stack;
    // Close what the prefix opened.
    for (char c : text) {
      // The numbers are indexes into `closes`: 0 for `)` and 2 for `}`. After `enum E { A(` the
      // stack holds 2 and 0, so the parenthesis is closed first. The `<` in `struct S<` is left
      // open, as it is not a group.
      if (c == '(') stack.push_back(0);
      if (c == '{') stack.push_back(2);
    }
    const std::uint32_t len = 1 + next(24);
    for (std::uint32_t k = 0; k < len; ++k) {
      // Out of ten values one opens a bracket and one closes the innermost; the others add a word,
      // as does a closing step with nothing open.
      const std::uint32_t r = next(10);
      if (r == 0) {
        int d = static_cast<int>(next(3));
        stack.push_back(d);
        text += opens[d];
      } else if (r == 1 && !stack.empty()) {
        text += closes[stack.back()];
        stack.pop_back();
      } else {
        text += vocab[next(sizeof(vocab) / sizeof(vocab[0]))];
      }
      text += ' ';
    }
    // Closes what is still open, so the brackets are balanced before the text goes to the lexer.
    while (!stack.empty()) {
      text += closes[stack.back()];
      stack.pop_back();
    }
    auto buf = std::make_shared<TokenBuffer>();
    // Text the lexer rejects is skipped, since the test is about the parsers.
    if (!lex(
             text, [](std::uint32_t, std::uint32_t) { return Span{1}; }, *buf)
             .ok())
      continue;
    auto item = parse_item_from(*buf, 0);
    auto st = parse_struct_from(*buf, 0);
    auto ty = parse_type_from(*buf, 0);
    const std::uint32_t all = buf->size();
    // Either the item reaches the last token or the error has at least one message; a failure
    // without a message would leave the user with nothing to read.
    EXPECT_TRUE(item.ok() ? item->range.end == all : !item.error().messages().empty()) << text;
    // A success from the struct entry point must be a struct, however random the input was.
    EXPECT_TRUE(!st.ok() || st->kind == ItemKind::Struct) << text;
    EXPECT_TRUE(!ty.ok() || ty->range.end == all) << text;
  }
}

}  // namespace
}  // namespace zelk
