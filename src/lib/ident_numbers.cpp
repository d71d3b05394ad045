#include "lib/ident_numbers.hpp"

#include <cstdint>
#include <cstring>

namespace zelk {

void number_idents(TokenBuffer& out) {
  // Open addressing by a few bytes of the name; each slot holds the index of
  // a name's first record plus one. Past kMostNames names, further new names
  // get numbers of their own without a slot.
  constexpr std::uint32_t kSlots = 256;
  constexpr std::uint32_t kMostNames = kSlots / 2;
  std::uint32_t slots[kSlots];
  std::memset(slots, 0, sizeof slots);
  Token* const tokens = out.tokens.data();
  const char* const text = out.text.data();
  const std::uint32_t count = out.size();
  std::uint32_t names = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    Token& t = tokens[i];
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
          std::memcmp(text + seen.text_offset, name, length) == 0) {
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
