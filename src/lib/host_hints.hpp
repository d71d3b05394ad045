// What the host's side of the bridge is told beside the tokens, so that it
// does as little as it can: that side runs unoptimised in most users' builds.
#pragma once

#include <cstdint>

#include "lib/compiler.hpp"
#include "tokens/token.hpp"
#include "tokens/vec.hpp"

namespace zelk {

struct HostHints {
  std::uint32_t top_level;    // trees at the top level
  std::uint32_t ident_names;  // identifier records of the name table
  std::uint32_t punct_names;  // punctuation records of the name table, after those
};

// The input's leaves by span handle, for finding the output's copies of
// them, noted while the input is read: per handle, the pass that wrote it,
// the leaf's text length and its index. Kept by the caller from call to
// call, so that a call neither allocates nor clears it: an entry of an
// earlier pass is free. Input with span handles spread wider than the bridge
// numbers them (densely) gets no table rather than a huge one.
struct InputSpanTable {
  Vec<std::uint32_t> entries;
  std::uint32_t pass = 0;
  std::size_t handles = 0;  // entries the table holds
  Span widest = 0;          // the largest handle the table takes
  bool usable = false;

  // A new pass, for an input of `count` records.
  void begin(std::uint32_t count) {
    if (++pass == 0) {  // after 2^32 passes: the old ones could match again
      for (std::uint32_t& e : entries) e = 0;
      pass = 1;
    }
    handles = entries.size() / 3;
    const std::uint64_t wide = 4 * std::uint64_t{count} + 1024;
    widest = wide < UINT32_MAX ? static_cast<Span>(wide) : UINT32_MAX;
    usable = true;
  }
  // Notes the input leaf `index` at `span`, with `length` bytes of text.
  ZELK_ALWAYS_INLINE void note(Span span, std::uint32_t length, std::uint32_t index) {
    if (span >= handles) grow(span);
    if (!usable) return;
    std::uint32_t* const e = entries.data() + 3 * std::size_t{span};
    e[0] = pass;
    e[1] = length;
    e[2] = index;
  }

 private:
  void grow(Span span);
};

// Prepares an expansion's output for the host:
//   - with `input` (the expansion's input, and the span table noted from
//     it): each leaf not from a code template that copies the input leaf
//     its span came from (same kind, text, and rawness or spacing) becomes
//     a ZELK_KIND_INPUT record naming that leaf, which the host clones.
//     Input with span handles spread wider than the bridge numbers them
//     gets no copies rather than a huge table;
//   - an identifier gets its number among the identifiers, one per name and
//     rawness, and a punctuation record its number among the punctuation,
//     one per character and spacing, each counted up from 0 in the order of
//     first appearance, in close_span, which the host does not otherwise
//     read there (a leaf of a code template brings its number among the
//     templates' names there, see kTemplateName, which saves looking its
//     text up again: the output is numbered on the thread that wrote it);
//   - after the records come the name table's: a copy of the first record
//     of each identifier number, in order, then of each punctuation number.
//     The host makes each of those once and clones it for every record with
//     its number, at that record's span;
//   - a group gets the number of trees directly inside it in close_span
//     (the host sizes the group's stream by it).
HostHints add_host_hints(TokenBuffer& out, const TokenBuffer* input = nullptr,
                         const InputSpanTable* by_span = nullptr);

}  // namespace zelk
