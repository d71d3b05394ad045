// What the host's side of the bridge is told beside the tokens, so that it
// does as little as it can: that side runs unoptimised in most users' builds.
#pragma once

#include <cstdint>

#include "tokens/token.hpp"

namespace zelk {

struct HostHints {
  std::uint32_t top_level;     // trees at the top level
  std::uint32_t ident_names;   // identifier records of the name table
  std::uint32_t punct_names;   // punctuation records of the name table, after those
};

// Writes the hints into the output records' close_span, which the host does
// not otherwise read there, and appends the name table:
//   - an identifier gets its number among the identifiers, one per name and
//     rawness, and a punctuation record its number among the punctuation,
//     one per character and spacing, each counted up from 0 in the order of
//     first appearance;
//   - after the records come the name table's: a copy of the first record
//     of each identifier number, in order, then of each punctuation number.
//     The host makes each of those once and clones it for every record with
//     its number, at that record's span;
//   - a group gets the number of trees directly inside it (the host sizes
//     the group's stream by it).
// Records of ZELK_KIND_INPUT and literals are not numbered.
HostHints add_host_hints(TokenBuffer& out);

}  // namespace zelk
