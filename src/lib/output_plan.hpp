// The output of a derive as the host bridge rebuilds it cheaply: every call
// to the host's token constructors is a round trip into the compiler, so the
// plan keeps those few.
//
// A plan is a flat record list like a token stream (groups carry the index
// past their contents), with two more record kinds:
//   - a run: source text of consecutive trees that all carry the call-site
//     span, which the host lexes in one call (its lexer gives every token the
//     call-site span). Tokens are separated by one space, except after a
//     joint punctuation character, so the host sees the same spacing;
//   - a reused input token: an output identifier, punctuation character or
//     literal equal to the input token its span came from, so the host
//     clones its own object (no literal to re-lex, and `$crate`, which not
//     every host can make anew, survives);
//   - a word and its uses: every other identifier whose text is a plain
//     ASCII identifier (checked here, with its rawness) is a use of a word
//     record, which holds that text once, after all the trees (the plan ends
//     with them), so the host makes each text once and clones it, with each
//     use's span, for every use. (`$crate`, which is made only as a copy of
//     the input's own, and non-ASCII names stay ordinary records.)
// Punctuation, literals and groups stay ordinary records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tokens/token.hpp"

namespace zelk {

// Record kinds past those of TokenKind.
inline constexpr std::uint8_t kPlanRun = 4;    // text_offset/text_length: the run's text
inline constexpr std::uint8_t kPlanInput = 5;  // text_offset: index of the input token reused
inline constexpr std::uint8_t kPlanWord = 6;   // text_offset/text_length, raw: an identifier's text
inline constexpr std::uint8_t kPlanWordUse = 7;  // text_offset: index of its word record; span

// The plan of `out`, made over its records: the plan's records are
// `out.tokens[0, trees)`, then the words at `words`; its text is `out.text`,
// then the runs' text at `runs`. The words and the runs' text are the
// thread's scratch storage, valid until release_plan_scratch() or its next
// plan, so that a caller copying the plan out copies each piece once.
struct PlanPieces {
  std::uint32_t trees;
  const Token* words;
  std::uint32_t word_count;
  const char* runs;
  std::size_t runs_size;
};

// `out` must be well formed (as the core writes it) and `input` validated.
PlanPieces make_plan_in_place(TokenBuffer& out, const TokenBuffer& input, Span call_site);
// Gives back the scratch storage beyond an ordinary output's, once the
// pieces are copied.
void release_plan_scratch();

// The plan as one buffer; it takes over `out`'s text arena.
TokenBuffer make_output_plan(TokenBuffer out, const TokenBuffer& input, Span call_site);

}  // namespace zelk
