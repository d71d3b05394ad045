#include "lib/host_hints.hpp"

#include <cstdint>
#include <cstring>

#include "lib/compiler.hpp"

namespace zelk {
namespace {

// Names are short: a loop beats a call to memcmp.
ZELK_ALWAYS_INLINE bool same_bytes(const char* a, const char* b, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

void add_host_hints(TokenBuffer& out) {
  // Names by open addressing on a few of their bytes; each slot holds the
  // index of a name's first record plus one. Past kMostNames names, further
  // new names get numbers of their own without a slot.
  constexpr std::uint32_t kSlots = 256;
  constexpr std::uint32_t kMostNames = kSlots / 2;
  std::uint32_t slots[kSlots];
  std::memset(slots, 0, sizeof slots);
  std::uint32_t names = 0;
  Token* const tokens = out.tokens.data();
  const char* const text = out.text.data();
  const std::uint32_t count = out.size();
  for (std::uint32_t i = 0; i < count; ++i) {
    Token& t = tokens[i];
    if (t.kind == TokenKind::Group) {
      // Each record is counted once, by its parent: linear in all.
      std::uint32_t trees = 0;
      std::uint32_t j = i + 1;
      while (j < t.end && j < count) {
        ++trees;
        const std::uint32_t next = tokens[j].end;
        j = next > j ? next : j + 1;
      }
      t.close_span = trees;
      continue;
    }
    if (t.kind != TokenKind::Ident) continue;
    const char* const name = text + t.text_offset;
    const std::uint32_t length = t.text_length;
    const auto first = length > 0 ? static_cast<unsigned char>(name[0]) : 0u;
    const auto last = length > 0 ? static_cast<unsigned char>(name[length - 1]) : 0u;
    std::uint32_t slot = (length * 31u + first * 7u + last + t.raw * 131u) % kSlots;
    bool named = false;
    while (slots[slot] != 0) {
      const Token& seen = tokens[slots[slot] - 1];
      if (seen.text_length == length && seen.raw == t.raw &&
          same_bytes(text + seen.text_offset, name, length)) {
        t.close_span = seen.close_span;
        named = true;
        break;
      }
      slot = (slot + 1) % kSlots;
    }
    if (named) continue;
    if (names < kMostNames) slots[slot] = i + 1;
    t.close_span = names++;
  }
}

}  // namespace zelk
