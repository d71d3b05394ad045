// Replayed template identifiers carry a word id, which the output plan uses
// in place of hashing their text. The id is a hint only: a plan of marked
// records must equal, record for record, the plan of the same records with
// the marks taken off, whatever happened to the records or the store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lib/output_plan.hpp"
#include "quote/builder.hpp"
#include "quote/template_cache.hpp"

namespace zelk {
namespace {

using quote_detail::kTemplateWordMark;

bool marked(const Token& t) {
  return t.kind == TokenKind::Ident && t.close_span >= kTemplateWordMark;
}

TokenBuffer without_marks(TokenBuffer b) {
  for (Token& t : b.tokens) {
    if (marked(t)) t.close_span = t.span;
  }
  return b;
}

std::vector<std::string> plan_records(const TokenBuffer& plan) {
  std::vector<std::string> out;
  for (const Token& t : plan.tokens) {
    out.push_back(std::to_string(static_cast<int>(t.kind)) + " d" +
                  std::to_string(static_cast<int>(t.delim)) + " j" +
                  std::to_string(static_cast<int>(t.spacing)) + " r" + std::to_string(t.raw) +
                  " @" + std::to_string(t.span) + "/" + std::to_string(t.close_span) + " " +
                  std::to_string(t.text_offset) + "+" + std::to_string(t.text_length) + " >" +
                  std::to_string(t.end));
  }
  return out;
}

// The plan of `out` with its marks and without them, as the ABI makes it
// (no record of the call site 1, so no runs: every identifier is a word).
void expect_marks_change_nothing(const TokenBuffer& out, const TokenBuffer& input,
                                 const char* what) {
  const TokenBuffer with = make_output_plan(out, input, 1);
  const TokenBuffer plain = make_output_plan(without_marks(out), input, 1);
  EXPECT_EQ(plan_records(with), plan_records(plain)) << what;
  EXPECT_EQ(with.text, plain.text) << what;
  for (const Token& t : with.tokens) EXPECT_FALSE(marked(t)) << what << ": a mark in the plan";
}

std::vector<Span> close_spans(const TokenBuffer& b) {
  std::vector<Span> out;
  for (const Token& t : b.tokens) out.push_back(t.close_span);
  return out;
}

// A text is stored on its first use and marked from its second; the same
// identifier text gets one id in every template, raw and plain ones differ.
TEST(TemplateWords, ReplayedIdentifiersNameTheirWord) {
  const char* const a = "impl r#type for type { fn x ( ) -> Self }";
  const char* const b = "type Self r#type";
  Builder first(2);
  first.code(a).code(b);
  Builder out(2);
  out.code(a).code(b);
  const TokenBuffer& got = out.buffer();
  ASSERT_EQ(got.size(), 14u);
  for (const Token& t : got.tokens) {
    EXPECT_EQ(marked(t), t.kind == TokenKind::Ident) << got.text_of(t);
  }
  const std::vector<Span> c = close_spans(got);
  EXPECT_EQ(c[1], c[13]);   // r#type
  EXPECT_EQ(c[3], c[11]);   // type
  EXPECT_EQ(c[10], c[12]);  // Self
  EXPECT_NE(c[1], c[3]);    // r#type is not type
  EXPECT_EQ(c[4], 2u);      // a group closes at the current span
  expect_marks_change_nothing(got, TokenBuffer{}, "replayed templates");
}

// Two derives' outputs on one thread, with one template text between them
// and identifiers of the input that share its words; the input's tokens at
// the template's span are reused, not taken for words.
TEST(TemplateWords, TwoOutputsOfOneThread) {
  TokenBuffer input;
  input.push_ident("state", false, 5);
  input.push_ident("Self", false, 6);
  const char* const shared = "fn from_ref ( state : & Self ) -> Self { state . clone ( ) }";
  for (int derive = 0; derive < 3; ++derive) {
    Builder out(derive == 0 ? 5 : 7);
    out.code(shared).ident("state").span(6).code(shared).ident(Ident{"Self", false, 6});
    expect_marks_change_nothing(out.buffer(), input, "derive");
  }
}

// A buffer rewritten in place is stored afresh; records replayed before
// and after hold the ids of their own texts.
TEST(TemplateWords, TextChangedAtTheSameAddress) {
  char buf[] = "alpha beta gamma";
  const std::string_view view(buf, std::strlen(buf));
  TokenBuffer all;
  for (const char* c : {"alpha beta gamma", "gamma delta alfa", "alpha beta gamma"}) {
    std::memcpy(buf, c, view.size());
    Builder b(all, 3);
    b.code(view).code(view);
  }
  EXPECT_EQ(to_string(all),
            "alpha beta gamma alpha beta gamma gamma delta alfa gamma delta alfa "
            "alpha beta gamma alpha beta gamma");
  expect_marks_change_nothing(all, TokenBuffer{}, "rewritten text");
}

// Marked records whose text was rewritten after the replay, or copied to
// another buffer, are still planned by their text.
TEST(TemplateWords, RewrittenRecordsKeepTheirText) {
  Builder warm(4);
  warm.code("one two three two one");
  Builder b(4);
  b.code("one two three two one");
  TokenBuffer out = std::move(b).finish();
  const Token three = out.tokens[2];
  out.tokens[0].text_offset = three.text_offset;  // `one` now reads `three`
  out.tokens[0].text_length = three.text_length;
  out.tokens[1].raw = 1;  // `two` now reads `r#two`
  TokenBuffer copied;
  copied.push_ident("two", false, 9);
  copied.append(out);
  expect_marks_change_nothing(copied, TokenBuffer{}, "rewritten records");
  const TokenBuffer plan = make_output_plan(copied, TokenBuffer{}, 1);
  EXPECT_EQ(to_string(without_marks(copied)), "two three r#two three two one");
  std::vector<std::string> words;
  for (const Token& t : plan.tokens) {
    if (static_cast<int>(t.kind) == kPlanWord) {
      words.push_back((t.raw ? "r#" : "") + std::string(plan.text_of(t)));
    }
  }
  EXPECT_EQ(words, (std::vector<std::string>{"two", "three", "r#two", "one"}));
}

// The plan's id table sized by one plan grows for the ids of templates
// stored after it.
TEST(TemplateWords, IdTableOutgrowsItsFirstSize) {
  std::thread([] {
    Builder small(3);
    small.code("a b c").code("a b c");
    expect_marks_change_nothing(small.buffer(), TokenBuffer{}, "first plan");
    const std::uint32_t before = quote_detail::template_word_count();
    std::vector<std::string> texts;
    for (int i = 0; i < 700; ++i) {
      texts.push_back("n" + std::to_string(i) + " m" + std::to_string(i) + " a");
    }
    TokenBuffer all;
    for (int round = 0; round < 2; ++round) {
      Builder b(all, 3);
      for (const std::string& t : texts) b.code(t);
    }
    EXPECT_GE(quote_detail::template_word_count(), before + 1400);
    expect_marks_change_nothing(all, TokenBuffer{}, "after many new words");
    const TokenBuffer plan = make_output_plan(all, TokenBuffer{}, 1);
    EXPECT_EQ(plan.size(), 2 * 3 * texts.size() + 2 * texts.size() + 1);
  }).join();
}

// Records replayed on one thread and planned on another: the other's ids
// mean other words, or none.
TEST(TemplateWords, PlannedOnAnotherThread) {
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) texts.push_back("p" + std::to_string(i) + " q r#s");
  TokenBuffer made;
  std::thread([&] {
    for (int round = 0; round < 2; ++round) {
      Builder b(made, 8);
      for (const std::string& t : texts) b.code(t);
    }
  }).join();
  // This thread's store has ids of its own (other texts, other order).
  Builder here(1);
  here.code("r#s zz q yy").code("r#s zz q yy");
  expect_marks_change_nothing(made, TokenBuffer{}, "another thread's records");
}

}  // namespace
}  // namespace zelk
