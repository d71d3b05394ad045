// The C ABI entry: well-formed records run the derive; malformed records,
// unknown macros and bad pointers give a compile error at the call site.
#include "lib/c_abi.h"

#include <gtest/gtest.h>

#include "../fuzz/abi_records.hpp"
#include "../fuzz/checks.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lexer/lexer.hpp"
#include "lexer/rules.hpp"
#include "lib/c_abi_fallback.hpp"
#include "lib/frame.hpp"
#include "lib/host_hints.hpp"
#include "lib/macros.hpp"
#include "quote/builder.hpp"
#include "tokens/token.hpp"
#include "zelk-expand/token_text.hpp"

namespace {

constexpr uint32_t kCallSite = 7;

// Input records as the bridge sends them: spans are 100 + the token's index.
struct Input {
  std::vector<zelk_token> tokens;
  std::string text;
};

Input lex_input(std::string_view source) {
  zelk::TokenBuffer buf;
  uint32_t next = 100;
  auto status = zelk::lex(
      source, [&](uint32_t, uint32_t) { return next++; }, buf);
  EXPECT_TRUE(status.ok());
  return Input{zelk::fuzz::to_records(buf), buf.text.str()};
}

struct Output {
  int ok = -1;
  std::string code;
  std::vector<uint32_t> spans;
  zelk::TokenBuffer tokens;  // as the host sees them: input copies resolved
  uint32_t copies = 0;       // records that copy an input leaf
};

// Runs the entry and renders what it returned, checking the returned records
// are themselves well formed.
Output run(uint32_t macro, const Input& in) {
  zelk_output out{};
  int ok = zelk_expand(macro, in.tokens.data(), in.tokens.size(), in.text.data(), in.text.size(),
                       kCallSite, &out);
  Output result;
  result.ok = ok;
  EXPECT_EQ(ok, out.ok);
  for (size_t i = 0; i < out.token_count; ++i) {
    result.copies += out.tokens[i].kind == ZELK_KIND_INPUT ? 1 : 0;
  }
  EXPECT_EQ(zelk::fuzz::bad_host_hint(out), "");
  result.tokens = zelk::fuzz::from_output(out, in.tokens, in.text);
  EXPECT_EQ(zelk::fuzz::malformation(result.tokens), "");
  for (const zelk::Token& t : result.tokens.tokens) result.spans.push_back(t.span);
  result.code = zelk::to_string(result.tokens);
  zelk_output_free(&out);
  EXPECT_EQ(out.tokens, nullptr);
  EXPECT_EQ(out.token_count, 0u);
  return result;
}

std::string internal_error(const std::string& what) {
  return ":: core :: compile_error ! { \"internal error in zelk_macros: " + what + "\" }";
}

TEST(CAbi, WellFormedInputRunsTheDerive) {
  Input in = lex_input("struct AppState { pool: Pool }");
  Output out = run(5, in);
  EXPECT_EQ(out.ok, 1);
  EXPECT_NE(out.code.find("impl :: zelk :: extract :: FromRef < AppState > for Pool"),
            std::string::npos)
      << out.code;
  // Errors found by the derive itself come back with ok = 0, at their spans.
  Output err = run(5, lex_input("enum E {}"));
  EXPECT_EQ(err.ok, 0);
  EXPECT_EQ(err.code, ":: core :: compile_error ! { \"expected `struct`\" }");
  EXPECT_EQ(err.spans.front(), 100u);
}

TEST(CAbi, EmptyInputIsAnOrdinaryParseError) {
  Output out = run(5, Input{});
  EXPECT_EQ(out.ok, 0);
  EXPECT_NE(out.code.find("compile_error"), std::string::npos);
  EXPECT_EQ(out.code.find("internal error"), std::string::npos) << out.code;
}

TEST(CAbi, MalformedRecordsBecomeAnErrorAtTheCallSite) {
  // `struct S { a : u8 }`: 0 struct, 1 S, 2 { (end 6), 3 a, 4 :, 5 u8.
  const Input good = lex_input("struct S { a: u8 }");
  ASSERT_EQ(good.tokens.size(), 6u);
  ASSERT_EQ(good.tokens[2].end, 6u);
  struct Case {
    const char* name;
    std::function<void(Input&)> spoil;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"kind", [](Input& in) { in.tokens[0].kind = 4; }, "token 0: bad kind"},
      {"delimiter", [](Input& in) { in.tokens[2].delim = 4; }, "token 2: bad delimiter"},
      {"spacing", [](Input& in) { in.tokens[4].spacing = 2; }, "token 4: bad spacing"},
      {"raw flag", [](Input& in) { in.tokens[1].raw = 2; }, "token 1: bad raw flag"},
      {"text past the arena", [](Input& in) { in.tokens[5].text_offset = 1000; },
       "token 5: text out of range"},
      {"text length overflow",
       [](Input& in) {
         in.tokens[5].text_offset = 1;
         in.tokens[5].text_length = UINT32_MAX;
       },
       "token 5: text out of range"},
      {"empty identifier", [](Input& in) { in.tokens[1].text_length = 0; },
       "token 1: empty identifier"},
      {"long punctuation", [](Input& in) { in.tokens[4].text_length = 2; },
       "token 4: bad punctuation"},
      {"group end past the array", [](Input& in) { in.tokens[2].end = 7; },
       "token 2: group end out of place"},
      {"group end before the group", [](Input& in) { in.tokens[2].end = 2; },
       "token 2: group end out of place"},
      {"non-group end", [](Input& in) { in.tokens[3].end = 6; }, "token 3: bad end"},
      {"group past its parent",
       [](Input& in) {
         // `a` becomes a group reaching past the braces that contain it.
         in.tokens[3].kind = 3;
         in.tokens[3].end = 7;
         in.tokens.push_back(in.tokens[5]);
         in.tokens.back().end = 7;
       },
       "token 3: group end out of place"},
  };
  for (const Case& c : cases) {
    Input in = good;
    c.spoil(in);
    Output out = run(5, in);
    EXPECT_EQ(out.ok, 0) << c.name;
    EXPECT_EQ(out.code, internal_error(std::string("malformed token input (") + c.problem + ")"))
        << c.name;
    for (uint32_t span : out.spans) EXPECT_EQ(span, kCallSite) << c.name;
  }
}

// Group ends are checked against the innermost open group at every depth,
// shallow or deep, and each closing group gives its parent back.
TEST(CAbi, NestedGroupEndsAreCheckedAtEveryDepth) {
  std::string source = "struct S { a: ";
  constexpr int kDepth = 40;
  for (int i = 0; i < kDepth; ++i) source += "(";
  source += "u8";
  for (int i = 0; i < kDepth; ++i) source += ",)";
  source += ", b: (u8, (u8,)) }";
  const Input good = lex_input(source);
  Output fine = run(5, good);
  EXPECT_EQ(fine.code.find("malformed"), std::string::npos) << fine.code;
  // Record 5 is the outermost `(` of `a`'s type, record 5 + d the one inside
  // d more; with the braces, d + 2 groups are open at it.
  for (uint32_t depth : {1u, 29u, 30u, 31u, 32u, 33u, 39u}) {
    Input in = good;
    const uint32_t index = 5 + depth;
    ASSERT_EQ(in.tokens[index].kind, 3) << depth;
    in.tokens[index].end = in.tokens[index - 1].end + 1;  // past its parent
    Output out = run(5, in);
    EXPECT_EQ(out.code, internal_error("malformed token input (token " + std::to_string(index) +
                                       ": group end out of place)"))
        << depth;
  }
  // A group opened after a deeper one has closed is checked against its own
  // parent: `(` * 40 `u8` `, ())` * 40 has an empty group beside each inner
  // one, and giving any of them an end past its parent is a fault at it.
  std::string siblings = "struct S { a: ";
  for (int i = 0; i < kDepth; ++i) siblings += "(";
  siblings += "u8";
  for (int i = 0; i < kDepth; ++i) siblings += ", ())";
  siblings += " }";
  const Input beside = lex_input(siblings);
  EXPECT_EQ(run(5, beside).code.find("malformed"), std::string::npos);
  int checked = 0;
  for (uint32_t i = 0; i < beside.tokens.size(); ++i) {
    if (beside.tokens[i].kind != 3 || beside.tokens[i].end != i + 1) continue;  // not `()`
    uint32_t parent = i - 1;
    while (beside.tokens[parent].kind != 3 || beside.tokens[parent].end <= i) --parent;
    Input in = beside;
    in.tokens[i].end = in.tokens[parent].end + 1;
    EXPECT_EQ(run(5, in).code, internal_error("malformed token input (token " + std::to_string(i) +
                                              ": group end out of place)"))
        << i;
    ++checked;
  }
  EXPECT_EQ(checked, kDepth);
}

TEST(CAbi, OnlyDerivesAndValidPointersAreAccepted) {
  const Input in = lex_input("struct S;");
  for (uint32_t macro : {2u, 3u, 6u, 1000u}) {
    Output out = run(macro, in);
    EXPECT_EQ(out.ok, 0);
    EXPECT_EQ(out.code, internal_error("macro " + std::to_string(macro) + " is not a derive"));
  }
  zelk_output out{};
  EXPECT_EQ(zelk_expand(5, nullptr, 3, in.text.data(), in.text.size(), kCallSite, &out), 0);
  EXPECT_EQ(out.ok, 0);
  zelk_output_free(&out);
  EXPECT_EQ(zelk_expand(5, in.tokens.data(), in.tokens.size(), nullptr, 5, kCallSite, &out), 0);
  zelk_output_free(&out);
  EXPECT_EQ(zelk_expand(5, in.tokens.data(), in.tokens.size(), in.text.data(), in.text.size(),
                        kCallSite, nullptr),
            0);
  zelk_output_free(nullptr);
}

TEST(CAbi, DeepNestingIsHandled) {
  // 100,000 nested brackets in a field type: an error or an expansion, but
  // a well-formed answer either way.
  std::string source = "struct S { a: ";
  for (int i = 0; i < 100000; ++i) source += '[';
  source += "u8";
  for (int i = 0; i < 100000; ++i) source += "; 1]";
  source += " }";
  Output out = run(5, lex_input(source));
  EXPECT_FALSE(out.code.empty());
}

TEST(CAbi, TheMacroTableIsTheCoresTable) {
  ASSERT_EQ(zelk_macro_count(), zelk::kMacros.size());
  for (size_t i = 0; i < zelk::kMacros.size(); ++i) {
    size_t length = 0;
    const char* name = zelk_macro_name(i, &length);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name, length), zelk::kMacros[i].name);
    EXPECT_EQ(zelk_macro_kind(i), zelk::kMacros[i].kind == zelk::MacroKind::Derive ? 0 : 1);
  }
  size_t length = 99;
  EXPECT_EQ(zelk_macro_name(6, &length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(zelk_macro_kind(6), -1);
  // Only the derives run.
  const Input in = lex_input("struct S;");
  for (uint32_t m = 0; m < 6; ++m) {
    Output out = run(m, in);
    const bool derive = zelk::kMacros[m].kind == zelk::MacroKind::Derive;
    EXPECT_EQ(out.code.find("is not a derive") == std::string::npos, derive) << m;
  }
}

TEST(CAbi, TheFallbackOutputIsAWellFormedCompileError) {
  zelk_output fallback{};
  zelk::fill_fallback(&fallback);
  EXPECT_EQ(fallback.ok, 0);
  EXPECT_EQ(zelk::fuzz::bad_host_hint(fallback), "");
  Input in;
  in.tokens.assign(fallback.tokens, fallback.tokens + fallback.token_count);
  in.text.assign(fallback.text, fallback.text_length);
  const zelk::TokenBuffer buf = zelk::fuzz::from_output(fallback, {}, {});
  for (const zelk::Token& t : buf.tokens) EXPECT_EQ(t.span, 0u);
  EXPECT_EQ(zelk::to_string(buf),
            ":: core :: compile_error ! { \"internal error in zelk_macros\" }");
  // The records pass the entry's own validation: as input they are an
  // ordinary (non-struct) item, not malformed records.
  Output out = run(5, in);
  EXPECT_EQ(out.code.find("malformed"), std::string::npos) << out.code;
  EXPECT_NE(out.code.find("expected `struct`"), std::string::npos) << out.code;
  // Static storage: freeing clears the record and leaves the arrays alone.
  zelk_output_free(&fallback);
  EXPECT_EQ(fallback.tokens, nullptr);
  EXPECT_EQ(fallback.text, nullptr);
  zelk_output again{};
  zelk::fill_fallback(&again);
  EXPECT_EQ(std::string(again.text, again.text_length), in.text);
  zelk_output_free(&again);
}

// An output leaf that copies the input leaf of its span comes back as a copy
// of it, which the host clones; everything else, template tokens written at
// an input token's span included (even one equal to that token), comes back
// as a new token. Either way the host sees exactly what the derive wrote.
TEST(CAbi, OutputLeavesThatCopyAnInputLeafComeBackAsCopies) {
  struct Case {
    uint32_t macro;
    const char* source;
    uint32_t copies;  // output records that copy an input leaf
  };
  const Case cases[] = {
      // Per field: the struct's name twice, the type's tokens, the member.
      // Not the template's `&` of `state: &AppState`, though it is written
      // at the span of the second type's `&` and equals it.
      {5, "struct AppState { r#type: Pool, name: &'static str }", 2 + 1 + 1 + 2 + 4 + 1},
      // `0` is at the field's first span, that of `pub`: a new token.
      {5, "struct T(pub Arc<u8>);", 2 + 4},
      {1, "struct Ctx { state: State<App>, a: Option<Extension<A>> }", 0},
      // An error at `<`: the message's tokens are all new.
      {5, "struct G<T>(T);", 0},
  };
  for (const Case& c : cases) {
    const Input in = lex_input(c.source);
    zelk::TokenBuffer input;
    for (const zelk_token& r : in.tokens) input.tokens.push_back(zelk::fuzz::from_record(r));
    input.text = in.text;
    zelk::Expansion direct = zelk::expand_with(static_cast<zelk::Macro>(c.macro), input, kCallSite);
    zelk::fuzz::to_host_view(direct.tokens);
    const Output out = run(c.macro, in);
    EXPECT_EQ(out.ok == 1, direct.ok) << c.source;
    EXPECT_TRUE(zelk::fuzz::identical(out.tokens, direct.tokens)) << c.source << "\n"
                                                                  << out.code << "\n"
                                                                  << zelk::to_string(direct.tokens);
    if (c.macro == 1) {
      EXPECT_GT(out.copies, 0u) << c.source;  // the field types
    } else {
      EXPECT_EQ(out.copies, c.copies) << c.source << "\n" << out.code;
    }
  }
}

// Span handles far apart (not the dense numbering the bridge uses) give no
// copies, and the same tokens.
TEST(CAbi, SparseSpanHandlesGiveNewTokensOnly) {
  Input in = lex_input("struct S { a: Pool }");
  for (zelk_token& r : in.tokens) r.span = r.span * 1000003u;
  const Output out = run(5, in);
  EXPECT_EQ(out.ok, 1);
  EXPECT_EQ(out.copies, 0u);
  EXPECT_NE(out.code.find("FromRef < S > for Pool"), std::string::npos) << out.code;
}

}  // namespace

// The hints for the host: numbers for identifiers, one per name and
// rawness, and for punctuation, one per character and spacing, in order of
// first appearance, also past the names the lookup table holds (whose
// repeats then get numbers of their own, which the host makes anew: still
// right); the name table after the records; each group's count of the trees
// directly inside it, and the count at the top level.
TEST(CAbi, HostHintsNumberNamesAndCountEachGroupsTrees) {
  zelk::TokenBuffer b;
  const auto ident = [&](const std::string& name, bool raw) { b.push_ident(name, raw, 7); };
  const auto punct = [&](char c, zelk::Spacing s) { b.push_punct(c, s, 7); };
  ident("a", false);
  ident("b", false);
  punct(',', zelk::Spacing::Alone);
  ident("a", false);
  ident("a", true);
  punct(':', zelk::Spacing::Joint);
  punct(':', zelk::Spacing::Alone);
  ident("ab", false);
  punct(',', zelk::Spacing::Alone);
  ident("b", false);
  const zelk::HostHints hints = zelk::add_host_hints(b);
  std::vector<uint32_t> numbers;
  for (uint32_t i = 0; i < 10; ++i) numbers.push_back(b.tokens[i].close_span);
  EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 1, 0, 0, 2, 1, 2, 3, 0, 1}));
  EXPECT_EQ(hints.top_level, 10u);
  ASSERT_EQ(hints.ident_names, 4u);
  ASSERT_EQ(hints.punct_names, 3u);
  ASSERT_EQ(b.size(), 17u);
  // The table: the first record of each identifier number, in order, then
  // of each punctuation number.
  std::vector<std::string> table;
  for (uint32_t i = 10; i < b.size(); ++i) {
    const zelk::Token& t = b.tokens[i];
    EXPECT_EQ(t.close_span, i < 14 ? i - 10 : i - 14);
    table.push_back(
        (t.raw ? "r#" : "") + std::string(b.text_of(t)) +
        (t.kind == zelk::TokenKind::Punct && t.spacing == zelk::Spacing::Joint ? "j" : ""));
  }
  EXPECT_EQ(table, (std::vector<std::string>{"a", "b", "r#a", "ab", ",", ":j", ":"}));

  // Groups: the trees directly inside, nested groups counting as one.
  zelk::TokenBuffer g;
  const uint32_t outer = g.open_group(zelk::Delimiter::Brace, 7);
  g.push_ident("x", false, 7);
  const uint32_t inner = g.open_group(zelk::Delimiter::Parenthesis, 7);
  const uint32_t empty = g.open_group(zelk::Delimiter::Bracket, 7);
  g.close_group(empty, 7);
  g.push_punct(',', zelk::Spacing::Alone, 7);
  g.close_group(inner, 7);
  g.push_ident("y", false, 7);
  g.close_group(outer, 7);
  const uint32_t last = g.open_group(zelk::Delimiter::Parenthesis, 7);
  g.close_group(last, 7);
  EXPECT_EQ(zelk::add_host_hints(g).top_level, 2u);
  EXPECT_EQ(g.tokens[outer].close_span, 3u);
  EXPECT_EQ(g.tokens[inner].close_span, 2u);
  EXPECT_EQ(g.tokens[empty].close_span, 0u);
  EXPECT_EQ(g.tokens[last].close_span, 0u);

  zelk::TokenBuffer many;
  for (int i = 0; i < 300; ++i) many.push_ident("n" + std::to_string(i), false, 7);
  many.push_ident("n0", false, 7);
  many.push_ident("n299", false, 7);
  const zelk::HostHints most = zelk::add_host_hints(many);
  for (uint32_t i = 0; i < 300; ++i) EXPECT_EQ(many.tokens[i].close_span, i);
  EXPECT_EQ(many.tokens[300].close_span, 0u);    // held by the table
  EXPECT_EQ(many.tokens[301].close_span, 300u);  // past it: a number of its own
  // The name table past the first records kept on the way.
  ASSERT_EQ(most.ident_names, 301u);
  for (uint32_t n = 0; n < 301; ++n) {
    EXPECT_EQ(many.text_of(many.tokens[302 + n]), n < 300 ? "n" + std::to_string(n) : "n299");
  }
}

// Leaves replayed from code templates carry their names' numbers among the
// templates'; the hints number them as they would any leaf, one number per
// name whichever leaf brought it first, and leave no mark for the host.
TEST(CAbi, HostHintsNumberTemplateLeavesAsAnyOther) {
  for (const bool template_first : {true, false}) {
    zelk::TokenBuffer b;
    zelk::Builder code(b, 7);
    if (!template_first) b.push_ident("b", false, 7);
    code.code("a :: b");
    b.push_ident("a", false, 7);
    b.push_punct(':', zelk::Spacing::Joint, 7);
    code.code("a , r#a b ::");
    const zelk::HostHints hints = zelk::add_host_hints(b);
    std::vector<uint32_t> numbers;
    for (uint32_t i = 0; i < b.size() - hints.ident_names - hints.punct_names; ++i) {
      EXPECT_NE(b.tokens[i].delim, zelk::kTemplateName) << i;
      numbers.push_back(b.tokens[i].close_span);
    }
    if (template_first) {
      // a : : b a : a , r#a b : :
      EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 0, 1, 1, 0, 0, 0, 2, 2, 1, 0, 1}));
    } else {
      // b a : : b a : a , r#a b : :
      EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 0, 0, 1}));
    }
    EXPECT_EQ(hints.ident_names, 3u);
    EXPECT_EQ(hints.punct_names, 3u);
    zelk_output out{};
    out.tokens = reinterpret_cast<zelk_token*>(b.tokens.data());
    out.token_count = b.size() - hints.ident_names - hints.punct_names;
    out.top_level = hints.top_level;
    out.ident_names = hints.ident_names;
    out.punct_names = hints.punct_names;
    out.text = b.text.data();
    out.text_length = b.text.size();
    EXPECT_EQ(zelk::fuzz::bad_host_hint(out), "");
  }
}

// The arena the host gathers the input's text in: appends keep every byte
// across growth, an empty append is fine, a length no arena can hold fails
// and leaves the bytes as they were, and freeing empties it.
TEST(CAbi, TheTextArenaGrowsKeepsItsBytesAndReportsFailure) {
  zelk_text text{};
  std::string expected;
  for (int i = 0; i < 500; ++i) {
    const std::string piece = "name" + std::to_string(i);
    ASSERT_EQ(zelk_text_append(&text, piece.data(), piece.size()), 1);
    expected += piece;
  }
  EXPECT_EQ(zelk_text_append(&text, nullptr, 0), 1);
  ASSERT_EQ(text.size, expected.size());
  EXPECT_GE(text.capacity, text.size);
  EXPECT_EQ(std::string(text.data, text.size), expected);
  EXPECT_EQ(text.failed, 0);
  EXPECT_EQ(zelk_text_append(&text, "x", SIZE_MAX - 4), 0);
  EXPECT_EQ(text.failed, 1);
  EXPECT_EQ(std::string(text.data, text.size), expected);
  zelk_text_free(&text);
  EXPECT_EQ(text.data, nullptr);
  EXPECT_EQ(text.size, 0u);
  EXPECT_EQ(text.capacity, 0u);
  EXPECT_EQ(zelk_text_append(nullptr, "x", 1), 0);
  zelk_text_free(nullptr);
}
