// The builder's template text, lexed once per thread and replayed after.
//
// Generators write the same few hundred texts for every derive. The first
// `code("...")` of a text lexes it into a per-thread store; later calls with
// the same text copy the stored records at the current span. The key is the
// text's address and length, checked against a stored copy of its bytes
// unless the text is a string constant, so a buffer whose content has
// changed is lexed afresh, never replayed stale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tokens/token.hpp"
#include "tokens/vec.hpp"

namespace zelk::quote_detail {

// Bounds of one thread's store; past them texts are lexed on every call.
inline constexpr std::size_t kTemplateCacheEntries = 1024;
inline constexpr std::size_t kTemplateCacheBytes = std::size_t{1} << 20;
inline constexpr std::size_t kTemplateCacheMaxText = 4096;

// Bound of the distinct names (an identifier with its rawness, punctuation
// with its spacing) of one thread's stored templates. Each has a number
// below it, which its leaves carry when replayed (see kTemplateName).
inline constexpr std::uint32_t kTemplateNames = 512;

// One thread's store, made on the thread's first call.
struct TemplateStore;
TemplateStore& this_thread_store();

// What one pass over an output has given each template name: `number[n]`
// is name n's, set when `seen[n]` is the pass's `stamp`. Each pass takes a
// new stamp, so nothing is cleared between outputs.
struct TemplateNameNumbers {
  std::uint32_t stamp = 0;
  std::uint32_t seen[kTemplateNames] = {};
  std::uint32_t number[kTemplateNames];  // read only where seen
};
// This thread's, with a fresh stamp. The names are those of this thread's
// templates: an output is numbered on the thread that wrote it.
TemplateNameNumbers& begin_template_name_numbers();

// Appends the tokens of template text `text`, every one at span `s`, to
// `out` exactly as the lexer in fragment mode would: groups opened are pushed
// on `open`, closers pop it (closing a group opened earlier with its own
// span as the close span). Returns nullptr, or what is wrong with the text:
// it does not lex, or it closes more groups than `open` holds. `constant`:
// the text is a string constant, whose bytes cannot have changed since they
// were stored.
const char* append_template(TemplateStore& store, std::string_view text, bool constant, Span s,
                            TokenBuffer& out, Vec<std::uint32_t>& open);

// This thread's store, for the tests.
struct TemplateCacheStats {
  std::size_t entries;
  std::size_t bytes;
  std::size_t replays;
};
TemplateCacheStats template_cache_stats();

}  // namespace zelk::quote_detail
