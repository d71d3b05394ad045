// The C ABI entry: well-formed records run the derive; malformed records,
// unknown macros and bad pointers give a compile error at the call site.
#include "lib/c_abi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lexer/lexer.hpp"
#include "tokens/token.hpp"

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

}  // namespace
