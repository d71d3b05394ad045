// What the host's side of the bridge is told beside the tokens, so that it
// does as little as it can: that side runs unoptimised in most users' builds.
#pragma once

#include "tokens/token.hpp"

namespace zelk {

// Writes the hints into the output records' close_span, which the host does
// not otherwise read there:
//   - an identifier gets its number: records of the same name and rawness
//     share one, and numbers count up from 0 in the order the names first
//     appear (the host makes each name once and clones it after that);
//   - a group gets the number of trees directly inside it (the host sizes
//     the group's stream by it).
void add_host_hints(TokenBuffer& out);

}  // namespace zelk
