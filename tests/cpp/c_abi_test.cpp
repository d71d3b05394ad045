// The C ABI entry: well-formed records run the derive; malformed records,
// unknown macros and bad pointers give a compile error at the call site.
#include "lib/c_abi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lexer/lexer.hpp"
#include "lexer/rules.hpp"
#include "lib/c_abi_fallback.hpp"
#include "lib/macros.hpp"
#include "lib/output_plan.hpp"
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
  Input in;
  for (const zelk::Token& t : buf.tokens) {
    in.tokens.push_back({static_cast<uint8_t>(t.kind), static_cast<uint8_t>(t.delim),
                         static_cast<uint8_t>(t.spacing), t.raw, t.span, t.close_span,
                         t.text_offset, t.text_length, t.end});
  }
  in.text = buf.text;
  return in;
}

struct Output {
  int ok = -1;
  std::string code;
  std::vector<uint32_t> spans;
};

// Runs the entry and renders what it returned, checking the returned records
// are themselves well formed.
Output run(uint32_t macro, const Input& in) {
  zelk_output out{};
  int ok = zelk_expand(macro, in.tokens.data(), in.tokens.size(), in.text.data(), in.text.size(),
                       kCallSite, ZELK_OUTPUT_TOKENS, &out);
  Output result;
  result.ok = ok;
  EXPECT_EQ(ok, out.ok);
  zelk::TokenBuffer buf;
  for (size_t i = 0; i < out.token_count; ++i) {
    const zelk_token& t = out.tokens[i];
    EXPECT_LE(uint64_t{t.text_offset} + t.text_length, out.text_length);
    EXPECT_LE(t.end, out.token_count);
    buf.tokens.push_back({static_cast<zelk::TokenKind>(t.kind),
                          static_cast<zelk::Delimiter>(t.delim),
                          static_cast<zelk::Spacing>(t.spacing), t.raw, t.span, t.close_span,
                          t.text_offset, t.text_length, t.end});
    result.spans.push_back(t.span);
  }
  buf.text.assign(out.text, out.text_length);
  result.code = zelk::to_string(buf);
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
  EXPECT_EQ(zelk_expand(5, nullptr, 3, in.text.data(), in.text.size(), kCallSite, 0, &out), 0);
  EXPECT_EQ(out.ok, 0);
  zelk_output_free(&out);
  EXPECT_EQ(zelk_expand(5, in.tokens.data(), in.tokens.size(), nullptr, 5, kCallSite, 0, &out), 0);
  zelk_output_free(&out);
  EXPECT_EQ(zelk_expand(5, in.tokens.data(), in.tokens.size(), in.text.data(), in.text.size(),
                        kCallSite, 0, nullptr),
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

// Every pass of the plan is linear: 100,000 nested groups, all at the call
// site (one run) or all at another span (one record each, nothing reused).
TEST(CAbi, APlanOfDeeplyNestedGroups) {
  constexpr uint32_t kDepth = 100000;
  for (const zelk::Span span : {zelk::Span{0}, zelk::Span{9}}) {
    zelk::TokenBuffer out;
    std::vector<uint32_t> open;
    for (uint32_t i = 0; i < kDepth; ++i)
      open.push_back(out.open_group(zelk::Delimiter::Bracket, span));
    out.push_ident("u8", false, span);
    while (!open.empty()) {
      out.close_group(open.back(), span);
      open.pop_back();
    }
    zelk::TokenBuffer input;
    input.push_ident("u8", false, 9);
    const zelk::TokenBuffer plan = zelk::make_output_plan(out, input, 0);
    if (span == 0) {
      ASSERT_EQ(plan.size(), 1u);
      EXPECT_EQ(static_cast<int>(plan.tokens[0].kind), zelk::kPlanRun);
      const std::string_view run = plan.text_of(0);
      EXPECT_EQ(run.size(), 4u * kDepth + 3u);
      EXPECT_EQ(run.substr(2 * kDepth - 4, 9), "[ [ u8 ] ");
    } else {
      ASSERT_EQ(plan.size(), kDepth + 1);
      EXPECT_EQ(plan.tokens[0].end, kDepth + 1);
      EXPECT_EQ(plan.tokens[kDepth - 1].end, kDepth + 1);
      EXPECT_EQ(static_cast<int>(plan.tokens[kDepth].kind), zelk::kPlanInput);
      EXPECT_EQ(plan.tokens[kDepth].text_offset, 0u);
    }
  }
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
  Input in;
  in.tokens.assign(fallback.tokens, fallback.tokens + fallback.token_count);
  in.text.assign(fallback.text, fallback.text_length);
  zelk::TokenBuffer buf;
  for (const zelk_token& t : in.tokens) {
    EXPECT_EQ(t.span, 0u);
    buf.tokens.push_back({static_cast<zelk::TokenKind>(t.kind),
                          static_cast<zelk::Delimiter>(t.delim),
                          static_cast<zelk::Spacing>(t.spacing), t.raw, t.span, t.close_span,
                          t.text_offset, t.text_length, t.end});
  }
  buf.text = in.text;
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

// What the host does with a plan, done with our own lexer: runs lexed with
// the call-site span, reused records copied from the input.
zelk::TokenBuffer replay(const zelk_output& plan, const Input& in) {
  zelk::TokenBuffer buf;
  std::vector<uint32_t> open;  // plan ends of the groups being written
  std::vector<uint32_t> groups;
  std::vector<std::pair<std::string_view, bool>> words;
  size_t trees = plan.token_count;
  while (trees > 0 && plan.tokens[trees - 1].kind == zelk::kPlanWord) --trees;
  for (size_t i = trees; i < plan.token_count; ++i) {
    const zelk_token& w = plan.tokens[i];
    words.emplace_back(std::string_view(plan.text + w.text_offset, w.text_length), w.raw != 0);
  }
  for (size_t i = 0; i < trees; ++i) {
    while (!open.empty() && open.back() == i) {
      buf.close_group(groups.back(), kCallSite);
      open.pop_back();
      groups.pop_back();
    }
    const zelk_token& t = plan.tokens[i];
    const std::string_view text(plan.text + t.text_offset, t.text_length);
    switch (t.kind) {
      case zelk::kPlanRun:
        EXPECT_TRUE(zelk::lex(
                        text, [](uint32_t, uint32_t) { return kCallSite; }, buf)
                        .ok())
            << text;
        break;
      case zelk::kPlanInput: {
        const zelk_token& from = in.tokens.at(t.text_offset);
        const std::string_view from_text(in.text.data() + from.text_offset, from.text_length);
        uint32_t k = 0;
        if (from.kind == 0) k = buf.push_ident(from_text, from.raw != 0, from.span);
        if (from.kind == 1) {
          k = buf.push_punct(from_text[0], static_cast<zelk::Spacing>(from.spacing), from.span);
        }
        if (from.kind == 2) k = buf.push_literal(from_text, from.span);
        EXPECT_LT(from.kind, 3) << "only leaf tokens are reused";
        (void)k;
        break;
      }
      case zelk::kPlanWordUse: {
        const auto& [name, raw] = words.at(t.text_offset);
        buf.push_ident(name, raw, t.span);
        break;
      }
      case 0:
        buf.push_ident(text, t.raw != 0, t.span);
        break;
      case 1:
        buf.push_punct(text[0], static_cast<zelk::Spacing>(t.spacing), t.span);
        break;
      case 2:
        buf.push_literal(text, t.span);
        break;
      case 3:
        groups.push_back(buf.open_group(static_cast<zelk::Delimiter>(t.delim), t.span));
        open.push_back(t.end);
        break;
      default:
        ADD_FAILURE() << "bad kind " << int{t.kind};
    }
  }
  while (!groups.empty()) {
    buf.close_group(groups.back(), kCallSite);
    groups.pop_back();
  }
  return buf;
}

TEST(CAbi, APlanReplaysToTheSameTokensSpacingAndSpans) {
  const std::pair<uint32_t, const char*> cases[] = {
      {5,
       "pub struct AppState { pool: Pool, name: &'static str, r#type: ::std::sync::Arc<u8>, "
       "#[from_ref(skip)] s: S } "},
      {5, "struct T(pub Pool, [u8; 4]);"},
      {1, "struct Ctx { state: State<App>, a: Option<Extension<A>>, b: Result<B, R> }"},
      {0, "#[from_request(via(Json), rejection(E))] struct Body { name: String }"},
      {0, "#[from_request(via(Json))] enum Command { Start }"},
      {4, "#[typed_path(\"/users/:id/*rest\", rejection(R))] struct P { id: u32, rest: String }"},
      {4, "#[typed_path(\"/unit\")] struct U;"},
      {5, "enum NotAStruct {}"},
      {0, "struct G<T, U>(T, U);"},
  };
  for (const auto& [macro, source] : cases) {
    const Input in = lex_input(source);
    zelk_output tokens{};
    zelk_output plan{};
    zelk_expand(macro, in.tokens.data(), in.tokens.size(), in.text.data(), in.text.size(),
                kCallSite, ZELK_OUTPUT_TOKENS, &tokens);
    zelk_expand(macro, in.tokens.data(), in.tokens.size(), in.text.data(), in.text.size(),
                kCallSite, ZELK_OUTPUT_PLAN, &plan);
    EXPECT_EQ(tokens.ok, plan.ok) << source;
    size_t words = 0;
    while (words < plan.token_count &&
           plan.tokens[plan.token_count - 1 - words].kind == zelk::kPlanWord) {
      ++words;
    }
    EXPECT_LE(plan.token_count - words, tokens.token_count) << source;
    const zelk::TokenBuffer got = replay(plan, in);
    ASSERT_EQ(got.size(), tokens.token_count) << source;
    for (uint32_t i = 0; i < got.size(); ++i) {
      const zelk::Token& g = got.tokens[i];
      const zelk_token& w = tokens.tokens[i];
      const std::string_view want(tokens.text + w.text_offset, w.text_length);
      EXPECT_EQ(static_cast<int>(g.kind), w.kind) << source << " @" << i;
      EXPECT_EQ(got.text_of(g), want) << source << " @" << i;
      EXPECT_EQ(g.span, w.span) << source << " @" << i << " " << want;
      EXPECT_EQ(g.end, w.end) << source << " @" << i;
      if (w.kind == 0) {
        EXPECT_EQ(g.raw, w.raw) << source << " @" << i;
      }
      if (w.kind == 1) {
        EXPECT_EQ(static_cast<int>(g.spacing), w.spacing) << source << " @" << i << " " << want;
      }
      if (w.kind == 3) {
        EXPECT_EQ(static_cast<int>(g.delim), w.delim) << source << " @" << i;
      }
    }
    zelk_output_free(&tokens);
    zelk_output_free(&plan);
  }
}

// Tokens whose text the host would lex differently stay single records.
TEST(CAbi, APlanKeepsTokensTheHostWouldLexDifferentlyOutOfRuns) {
  const zelk::Span cs = 0;
  struct Case {
    const char* name;
    void (*build)(zelk::TokenBuffer&);
    const char*
        plan;  // runs in «», records as I/P/L and their text, groups {...}, or (...} if invisible
  };
  const Case cases[] = {
      {"joint pairs and a lifetime stay in the run",
       [](zelk::TokenBuffer& b) {
         b.push_punct(':', zelk::Spacing::Joint, 0);
         b.push_punct(':', zelk::Spacing::Alone, 0);
         b.push_ident("a", false, 0);
         b.push_punct('=', zelk::Spacing::Joint, 0);
         b.push_punct('>', zelk::Spacing::Alone, 0);
         b.push_punct('\'', zelk::Spacing::Joint, 0);
         b.push_ident("static", false, 0);
         b.push_ident("fn", true, 0);
       },
       "«:: a => 'static r#fn »"},
      {"a negative literal",
       [](zelk::TokenBuffer& b) {
         b.push_ident("x", false, 0);
         b.push_literal("-1", 0);
         b.push_literal("1u8", 0);
       },
       "«x »L-1«1u8 »"},
      {"a joint character before an identifier, a lone quote, a joint slash pair",
       [](zelk::TokenBuffer& b) {
         b.push_punct(':', zelk::Spacing::Joint, 0);
         b.push_ident("x", false, 0);
         b.push_punct('\'', zelk::Spacing::Alone, 0);
         b.push_punct('/', zelk::Spacing::Joint, 0);
         b.push_punct('/', zelk::Spacing::Alone, 0);
       },
       "P:«x »P'P/«/ »"},
      {"a joint character before a token of another span",
       [](zelk::TokenBuffer& b) {
         b.push_punct('<', zelk::Spacing::Joint, 0);
         b.push_punct('=', zelk::Spacing::Alone, 9);
       },
       "P<P="},
      {"groups: whole in the run, or open around other spans, invisible apart",
       [](zelk::TokenBuffer& b) {
         auto g = b.open_group(zelk::Delimiter::Parenthesis, 0);
         b.push_ident("a", false, 0);
         b.close_group(g, 0);
         g = b.open_group(zelk::Delimiter::Brace, 0);
         b.push_ident("b", false, 0);
         b.push_ident("c", false, 9);
         b.close_group(g, 0);
         g = b.open_group(zelk::Delimiter::None, 0);
         b.push_ident("d", false, 0);
         b.close_group(g, 0);
       },
       "«( a ) »{«b »Ic}(«d »}"},
  };
  for (const Case& c : cases) {
    zelk::TokenBuffer out;
    c.build(out);
    const zelk::TokenBuffer plan = zelk::make_output_plan(out, zelk::TokenBuffer{}, cs);
    std::string got;
    std::vector<uint32_t> ends;
    std::vector<std::string> words;
    uint32_t trees = plan.size();
    while (trees > 0 && static_cast<int>(plan.tokens[trees - 1].kind) == zelk::kPlanWord) --trees;
    for (uint32_t i = trees; i < plan.size(); ++i) words.emplace_back(plan.text_of(i));
    for (uint32_t i = 0; i < trees; ++i) {
      while (!ends.empty() && ends.back() == i) {
        ends.pop_back();
        got += "}";
      }
      const zelk::Token& t = plan.tokens[i];
      const std::string text(plan.text_of(t));
      switch (static_cast<int>(t.kind)) {
        case zelk::kPlanRun:
          got += "«" + text + "»";
          break;
        case zelk::kPlanWordUse:
          got += "I" + words.at(t.text_offset);
          break;
        case 0:
          got += "I" + text;
          break;
        case 1:
          got += "P" + text;
          break;
        case 2:
          got += "L" + text;
          break;
        case 3:
          got += t.delim == zelk::Delimiter::None ? "(" : "{";
          ends.push_back(t.end);
          break;
      }
    }
    for (size_t i = 0; i < ends.size(); ++i) got += "}";
    EXPECT_EQ(got, c.plan) << c.name;
  }
}

}  // namespace

namespace {

// Each identifier text the plan builds is one word, after every tree; the
// uses keep their own spans. `r#x` and `x` are different words. Only plain
// ASCII identifiers are words: `$crate` (the host makes it only as a copy of
// its input's), non-ASCII names and a raw `self` stay ordinary records.
TEST(CAbi, APlanMakesEachIdentifierTextOnce) {
  zelk::TokenBuffer out;
  out.push_ident("impl", false, 7);
  out.push_ident("x", false, 8);
  out.push_ident("x", true, 9);
  const uint32_t g = out.open_group(zelk::Delimiter::Brace, 7);
  out.push_ident("impl", false, 9);
  out.push_ident("$crate", false, 8);
  out.push_ident("x", false, 7);
  out.push_ident("\xC3\xA9t\xC3\xA9", false, 8);
  out.push_ident("self", true, 8);
  out.close_group(g, 7);
  out.push_ident("Self", false, 0);  // the call site: a run, no word
  const zelk::TokenBuffer plan = zelk::make_output_plan(out, zelk::TokenBuffer{}, 0);

  std::vector<std::string> words;
  std::string uses;
  for (uint32_t i = 0; i < plan.size(); ++i) {
    const zelk::Token& t = plan.tokens[i];
    if (static_cast<int>(t.kind) == zelk::kPlanWord) {
      words.push_back((t.raw ? "r#" : "") + std::string(plan.text_of(t)));
      continue;
    }
    EXPECT_TRUE(words.empty()) << "a tree record after a word, at " << i;
    EXPECT_EQ(t.end, static_cast<int>(t.kind) == 3 ? 9u : i + 1) << i;
    if (static_cast<int>(t.kind) == zelk::kPlanWordUse) {
      uses += std::to_string(t.text_offset) + "@" + std::to_string(t.span) + " ";
    } else if (t.kind == zelk::TokenKind::Ident) {
      uses += (t.raw ? "r#" : "") + std::string(plan.text_of(t)) + " ";
    } else if (static_cast<int>(t.kind) == zelk::kPlanRun) {
      uses += "«" + std::string(plan.text_of(t)) + "» ";
    } else {
      uses += "{ ";
    }
  }
  EXPECT_EQ(words, (std::vector<std::string>{"impl", "x", "r#x"}));
  EXPECT_EQ(uses, "0@7 1@8 2@9 { 0@9 $crate 1@7 \xC3\xA9t\xC3\xA9 r#self «Self » ");
}

// Many distinct texts, all of one length and with the same first and last
// characters: the word table grows, finds each, and stays fast.
TEST(CAbi, APlanOfManyDistinctIdentifiers) {
  zelk::TokenBuffer out;
  constexpr uint32_t kCount = 50000;
  const auto name = [](uint32_t i) {
    std::string digits = std::to_string(100000 + i);
    return "w" + digits + "z";
  };
  for (uint32_t round = 0; round < 2; ++round) {
    for (uint32_t i = 0; i < kCount; ++i) out.push_ident(name(i), false, 3);
  }
  const zelk::TokenBuffer plan = zelk::make_output_plan(out, zelk::TokenBuffer{}, 0);
  ASSERT_EQ(plan.size(), 3 * kCount);
  for (uint32_t i = 0; i < 2 * kCount; ++i) {
    ASSERT_EQ(static_cast<int>(plan.tokens[i].kind), zelk::kPlanWordUse);
    const uint32_t word = plan.tokens[i].text_offset;
    ASSERT_EQ(word, i % kCount);
    EXPECT_EQ(plan.text_of(2 * kCount + word), name(i % kCount));
  }
}

// Identifiers that differ in one byte, at any place and for any length up
// to past two 8-byte pieces, are different words; equal ones share one.
TEST(CAbi, PlanWordsDifferInEveryByte) {
  zelk::TokenBuffer out;
  std::vector<std::string> names;
  for (uint32_t length = 1; length <= 20; ++length) {
    const std::string base(length, 'a');
    names.push_back(base);
    for (uint32_t at = 0; at < length; ++at) {
      std::string other = base;
      other[at] = 'b';
      names.push_back(other);
    }
  }
  for (int round = 0; round < 2; ++round) {
    for (const std::string& n : names) out.push_ident(n, false, 5);
  }
  const zelk::TokenBuffer plan = zelk::make_output_plan(out, zelk::TokenBuffer{}, 0);
  const auto count = static_cast<uint32_t>(names.size());
  ASSERT_EQ(plan.size(), 3 * count);
  for (uint32_t i = 0; i < 2 * count; ++i) {
    ASSERT_EQ(static_cast<int>(plan.tokens[i].kind), zelk::kPlanWordUse) << i;
    ASSERT_EQ(plan.tokens[i].text_offset, i % count) << names[i % count];
  }
  for (uint32_t w = 0; w < count; ++w) EXPECT_EQ(plan.text_of(2 * count + w), names[w]);
}

// Rawness and non-ASCII bytes at any length, short or past eight bytes: a
// raw name is another word than the plain one, and a name with a byte over
// 0x7F anywhere (first, middle or last piece) is never a word and never
// found as one. Each kind of name twice, so the second round finds them.
TEST(CAbi, PlanWordsTellRawnessAndNonAsciiAtAnyLength) {
  struct Name {
    std::string text;
    bool raw;
  };
  std::vector<Name> names;
  const std::string letters = "abcdefghijklmnop";
  for (uint32_t length = 1; length <= 14; ++length) {
    const std::string plain = letters.substr(0, length);
    names.push_back({plain, false});
    names.push_back({plain, true});
    for (const uint32_t at : {0u, length / 2, length - 1}) {
      std::string other = plain;
      // The plain letter with its top bit set, the bit a word key gives to
      // the length or rawness.
      other[at] = static_cast<char>(plain[at] | 0x80);
      names.push_back({other, false});
      names.push_back({other, true});
    }
  }
  zelk::TokenBuffer out;
  for (int round = 0; round < 2; ++round) {
    for (const Name& n : names) out.push_ident(n.text, n.raw, 5);
  }
  const zelk::TokenBuffer plan = zelk::make_output_plan(out, zelk::TokenBuffer{}, 0);
  // What the plan must be: each plain ASCII name a word, in the order first
  // met; the others their own records.
  std::vector<std::string> want_words;
  std::vector<std::string> want;
  for (int round = 0; round < 2; ++round) {
    for (const Name& n : names) {
      const std::string shown = (n.raw ? "r#" : "") + n.text;
      if (n.text != letters.substr(0, n.text.size())) {
        want.push_back("T" + shown);
        continue;
      }
      uint32_t w = 0;
      while (w < want_words.size() && want_words[w] != shown) ++w;
      if (w == want_words.size()) want_words.push_back(shown);
      want.push_back("U" + std::to_string(w));
    }
  }
  std::vector<std::string> got;
  std::vector<std::string> got_words;
  for (uint32_t i = 0; i < plan.size(); ++i) {
    const zelk::Token& t = plan.tokens[i];
    const std::string shown = (t.raw ? "r#" : "") + std::string(plan.text_of(t));
    switch (static_cast<int>(t.kind)) {
      case zelk::kPlanWordUse:
        got.push_back("U" + std::to_string(t.text_offset));
        break;
      case zelk::kPlanWord:
        got_words.push_back(shown);
        break;
      default:
        got.push_back("T" + shown);
    }
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(got_words, want_words);
}

// Only the lexer's punctuation characters go into a run, each byte alike.
TEST(CAbi, APlanRunsOnlyPunctuationCharacters) {
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    zelk::TokenBuffer out;
    out.push_punct(ch, zelk::Spacing::Alone, 0);
    const zelk::TokenBuffer plan = zelk::make_output_plan(out, zelk::TokenBuffer{}, 0);
    ASSERT_EQ(plan.size(), 1u) << c;
    const bool in_run = static_cast<int>(plan.tokens[0].kind) == zelk::kPlanRun;
    EXPECT_EQ(in_run, zelk::is_punct_char(ch) && ch != '\'') << c;
    EXPECT_EQ(plan.text_of(0), in_run ? std::string(1, ch) + " " : std::string(1, ch)) << c;
  }
}

// Plans made one after another on a thread share its scratch buffers: a
// plan after a larger one (more words than the table first held, a longer
// run text, more input spans) sees none of it: its words count from 0 in
// its own order and its run text is its own.
TEST(CAbi, APlanAfterALargerOneStartsAfresh) {
  const auto plan_text = [](const zelk::TokenBuffer& plan) {
    std::string got;
    for (uint32_t i = 0; i < plan.size(); ++i) {
      const zelk::Token& t = plan.tokens[i];
      switch (static_cast<int>(t.kind)) {
        case zelk::kPlanRun:
          got += "«" + std::string(plan.text_of(t)) + "» ";
          break;
        case zelk::kPlanInput:
          got += "I" + std::to_string(t.text_offset) + " ";
          break;
        case zelk::kPlanWordUse:
          got += "U" + std::to_string(t.text_offset) + "@" + std::to_string(t.span) + " ";
          break;
        case zelk::kPlanWord:
          got += "W" + std::string(plan.text_of(t)) + " ";
          break;
        default:
          got += "T" + std::string(plan.text_of(t)) + " ";
      }
    }
    return got;
  };
  zelk::TokenBuffer big;
  zelk::TokenBuffer big_input;
  for (uint32_t i = 0; i < 1000; ++i) big.push_ident("name" + std::to_string(i), false, 0);
  for (uint32_t i = 0; i < 1000; ++i) {
    big.push_ident("word" + std::to_string(i), false, 3 + i % 7);
    big_input.push_ident("in", false, i + 1);
  }
  big.push_ident("in", false, 900);  // reused: input token 899
  const zelk::TokenBuffer first = zelk::make_output_plan(big, big_input, 0);
  ASSERT_EQ(first.size(), 1u + 1000u + 1u + 1000u);  // one run, the uses, the input, the words
  EXPECT_EQ(first.text_of(0).size(), 7890u);
  EXPECT_EQ(first.tokens[1001].text_offset, 899u);

  zelk::TokenBuffer small;
  small.push_ident("b", false, 4);
  small.push_ident("x", false, 0);
  small.push_ident("a", false, 5);
  small.push_ident("b", false, 6);
  small.push_ident("in", false, 2);  // input token 0 has span 2 here
  zelk::TokenBuffer small_input;
  small_input.push_ident("in", false, 2);
  const std::string want = "U0@4 «x » U1@5 U0@6 I0 Wb Wa ";
  EXPECT_EQ(plan_text(zelk::make_output_plan(small, small_input, 0)), want);
  // And once more, after a plan as small.
  EXPECT_EQ(plan_text(zelk::make_output_plan(small, small_input, 0)), want);
  // And after one large enough that the thread gives its buffers back.
  zelk::TokenBuffer huge;
  for (uint32_t i = 0; i < 70000; ++i) huge.push_ident("w" + std::to_string(i), false, 3);
  ASSERT_EQ(zelk::make_output_plan(huge, big_input, 0).size(), 2u * 70000u);  // uses, words
  EXPECT_EQ(plan_text(zelk::make_output_plan(small, small_input, 0)), want);
}

}  // namespace
