#include "lib/host_hints.hpp"

#include <cstdint>
#include <cstring>

#include "lib/compiler.hpp"
#include "tokens/vec.hpp"

namespace zelk {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// The first record of each number of one kind, for the name table; numbers
// past the array are found again by a second pass.
struct Firsts {
  static constexpr std::uint32_t kKept = 256;
  std::uint32_t count = 0;
  std::uint32_t at[kKept];

  std::uint32_t add(std::uint32_t record) {
    if (count < kKept) at[count] = record;
    return count++;
  }

  void append_table(TokenBuffer& out, std::uint32_t records, TokenKind kind) const {
    const std::uint32_t kept = count < kKept ? count : kKept;
    for (std::uint32_t n = 0; n < kept; ++n) out.tokens.push_back(out.tokens[at[n]]);
    for (std::uint32_t i = 0, n = kept; n < count && i < records; ++i) {
      const Token& t = out.tokens[i];
      if (t.kind == kind && t.close_span == n) {
        out.tokens.push_back(t);
        ++n;
      }
    }
  }
};

// The first eight bytes of a name, zero past its end, as one word: most
// names fit, and their bytes are then compared in one step.
ZELK_ALWAYS_INLINE std::uint64_t head_word(const char* name, std::uint32_t length,
                                           bool room_after) {
  std::uint64_t word = 0;
  if (length >= 8) {
    std::memcpy(&word, name, 8);
  } else if (room_after) {
    std::memcpy(&word, name, 8);
    word &= (std::uint64_t{1} << (8 * length)) - 1;
  } else {
    std::memcpy(&word, name, length);
  }
  return word;
}

}  // namespace

HostHints add_host_hints(TokenBuffer& out) {
  // Names by open addressing on their first bytes' word; each slot holds
  // the index of a name's first record plus one. Past kMostNames names,
  // further new names get numbers of their own without a slot. Punctuation
  // by its character and spacing, which index a table directly.
  constexpr std::uint32_t kSlots = 256;
  constexpr std::uint32_t kMostNames = kSlots / 2;
  struct Slot {
    std::uint64_t head;
    std::uint32_t record;  // plus one; 0 for a free slot
  };
  Slot slots[kSlots];
  std::memset(slots, 0, sizeof slots);
  std::uint32_t punct_numbers[2][128];
  std::memset(punct_numbers, 0xFF, sizeof punct_numbers);
  Firsts idents;
  Firsts puncts;
  std::uint32_t top_level = 0;
  std::uint32_t next_top = 0;
  Token* const tokens = out.tokens.data();
  const char* const text = out.text.data();
  const std::size_t text_size = out.text.size();
  const std::uint32_t count = out.size();
  for (std::uint32_t i = 0; i < count; ++i) {
    Token& t = tokens[i];
    if (i == next_top) {
      ++top_level;
      next_top = t.end > i ? t.end : i + 1;
    }
    if (t.kind == TokenKind::Punct) {
      const auto ch = static_cast<unsigned char>(text[t.text_offset]);
      if (ch >= 128) {
        t.close_span = puncts.add(i);
        continue;
      }
      std::uint32_t& number = punct_numbers[t.spacing == Spacing::Joint ? 1 : 0][ch];
      if (number == kNone) number = puncts.add(i);
      t.close_span = number;
    } else if (t.kind == TokenKind::Ident) {
      const char* const name = text + t.text_offset;
      const std::uint32_t length = t.text_length;
      const std::uint64_t head = head_word(name, length, t.text_offset + std::size_t{8} <= text_size);
      const std::uint64_t mixed = (head ^ (std::uint64_t{length} << 56) ^ t.raw) *
                                  0x9E3779B97F4A7C15u;
      std::uint32_t slot = static_cast<std::uint32_t>(mixed >> 56);
      std::uint32_t number = kNone;
      while (slots[slot].record != 0) {
        const Token& seen = tokens[slots[slot].record - 1];
        if (slots[slot].head == head && seen.text_length == length && seen.raw == t.raw &&
            (length <= 8 || std::memcmp(text + seen.text_offset + 8, name + 8, length - 8) == 0)) {
          number = seen.close_span;
          break;
        }
        slot = (slot + 1) % kSlots;
      }
      if (number == kNone) {
        if (idents.count < kMostNames) slots[slot] = {head, i + 1};
        number = idents.add(i);
      }
      t.close_span = number;
    } else if (t.kind == TokenKind::Group) {
      // Each record is counted once, by its parent: linear in all.
      std::uint32_t trees = 0;
      std::uint32_t j = i + 1;
      while (j < t.end && j < count) {
        ++trees;
        const std::uint32_t next = tokens[j].end;
        j = next > j ? next : j + 1;
      }
      t.close_span = trees;
    }
  }
  out.tokens.reserve(std::size_t{count} + idents.count + puncts.count);
  idents.append_table(out, count, TokenKind::Ident);
  puncts.append_table(out, count, TokenKind::Punct);
  for (std::uint32_t i = count; i < out.size(); ++i) out.tokens[i].end = i + 1;
  return {top_level, idents.count, puncts.count};
}

}  // namespace zelk
