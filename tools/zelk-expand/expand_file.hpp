// Expands every FromRequest, FromRequestParts, TypedPath and FromRef derive of
// a source file as rustc would: each item, at top level or inside inline
// `mod` blocks, is handed over without its `#[derive]` attributes, with the
// derive's name inside `#[derive(...)]` as the call site.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "errors/error.hpp"
#include "lib/frame.hpp"
#include "zelk-expand/source_file.hpp"

namespace zelk::expand_tool {

struct DeriveOutput {
  Macro macro = Macro::FromRef;
  Span call_site = 0;
  Expansion expansion;
};

// Inline `mod` blocks deeper than this are not searched.
inline constexpr int kMaxModDepth = 64;

// Lexes the file (filling its span table) and runs the derives in source
// order, at most `max_derives` of them. Fails only when the text does not lex.
Result<std::vector<DeriveOutput>> expand_file(
    SourceFile& file, std::size_t max_derives = std::numeric_limits<std::size_t>::max());

}  // namespace zelk::expand_tool
