// Identifier numbers for the host, which makes an identifier once per name
// and clones it with each record's span: cloning is far cheaper there than
// making one, and an expansion writes the same few names over and over.
#pragma once

#include "tokens/token.hpp"

namespace zelk {

// Sets the close_span of every identifier record of `out` to its number:
// records of the same name and rawness share one, and numbers count up from
// 0 in the order the names first appear.
void number_idents(TokenBuffer& out);

}  // namespace zelk
