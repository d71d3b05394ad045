#include "lib/host_hints.hpp"

#include <cstdint>
#include <cstring>

#include "lib/c_abi.h"
#include "lib/compiler.hpp"
#include "quote/template_cache.hpp"
#include "tokens/vec.hpp"

namespace zelk {
namespace {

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

  // Appends the table's records, each a leaf whose end is its own index + 1.
  void append_table(TokenBuffer& out, std::uint32_t records, TokenKind kind) const {
    const std::uint32_t kept = count < kKept ? count : kKept;
    std::uint32_t index = out.size();
    Token* const to = out.tokens.extend(kept);
    const Token* const tokens = out.tokens.data();
    for (std::uint32_t n = 0; n < kept; ++n) {
      to[n] = tokens[at[n]];
      to[n].end = ++index;
    }
    for (std::uint32_t i = 0, n = kept; n < count && i < records; ++i) {
      if (out.tokens[i].kind == kind && out.tokens[i].close_span == n) {
        out.tokens.push_back(out.tokens[i]);
        out.tokens.back().end = ++index;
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

// The first four bytes of a record (kind, delimiter, spacing, raw flag) as
// one word, for comparing several of them at once.
ZELK_ALWAYS_INLINE std::uint32_t header(const Token& t) {
  std::uint32_t h;
  std::memcpy(&h, &t, sizeof h);
  return h;
}

}  // namespace

void InputSpanTable::grow(Span span) {
  if (span > widest) {
    usable = false;
    return;
  }
  handles = std::size_t{span} + 1 > 2 * handles ? std::size_t{span} + 1 : 2 * handles;
  entries.resize(3 * handles);
}

HostHints add_host_hints(TokenBuffer& out, const TokenBuffer* input,
                         const InputSpanTable* by_span) {
  // The input's leaves by span handle; none without an input or its table.
  const bool copies = input != nullptr && by_span != nullptr && by_span->usable;
  const std::uint32_t* const owner = copies ? by_span->entries.data() : nullptr;
  const std::uint32_t pass = copies ? by_span->pass : 0;
  const std::size_t handles = copies ? by_span->handles : 0;
  const Token* const in = input != nullptr ? input->tokens.data() : nullptr;
  const char* const in_text = input != nullptr ? input->text.data() : nullptr;
  // Kind, spacing and raw flag are compared in one word; not the delimiter,
  // which a leaf does not have.
  Token fields{};
  fields.kind = static_cast<TokenKind>(0xFF);
  fields.spacing = static_cast<Spacing>(0xFF);
  fields.raw = 0xFF;
  const std::uint32_t compared = header(fields);

  // Names by open addressing on their first bytes' word; each slot holds
  // the index of a name's first record plus one. Past kMostNames names,
  // further new names get numbers of their own without a slot. Punctuation
  // by its character and spacing, which index a table directly.
  constexpr std::uint32_t kSlots = 256;
  constexpr std::uint32_t kMostNames = kSlots / 2;
  // Per slot, the first record plus one (0 for a free slot) and its name's
  // word, read only where the record is set: only the records are cleared.
  std::uint32_t slot_records[kSlots];
  std::uint64_t slot_heads[kSlots];
  std::memset(slot_records, 0, sizeof slot_records);
  // Numbers of the punctuation seen, by character and spacing; 0xFF for
  // none. Past 0xFF numbers, the rest get numbers of their own.
  std::uint8_t punct_numbers[256];
  std::memset(punct_numbers, 0xFF, sizeof punct_numbers);
  Firsts idents;
  Firsts puncts;
  // What this output has numbered of the code templates' names.
  quote_detail::TemplateNameNumbers& names = quote_detail::begin_template_name_numbers();
  const std::uint32_t stamp = names.stamp;
  std::uint32_t* const name_seen = names.seen;
  std::uint32_t* const name_numbers = names.number;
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
    // A leaf of a code template (the most common record, so tested first):
    // its name's number once this output has numbered that name, which is
    // found by its text the first time. Such a leaf is never taken for an
    // input leaf: the host makes the same tree.
    std::uint32_t* number_of_name = nullptr;
    if (t.delim == kTemplateName) {
      const std::uint32_t name = t.close_span;
      t.delim = Delimiter::None;
      if (name_seen[name] == stamp) {
        t.close_span = name_numbers[name];
        continue;
      }
      name_seen[name] = stamp;
      number_of_name = &name_numbers[name];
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
      continue;
    } else if (t.span < handles && owner[3 * std::size_t{t.span}] == pass &&
               owner[3 * std::size_t{t.span} + 1] == t.text_length) {
      // A leaf with the span, text and form of the input leaf of its span
      // is that leaf: the host clones its own.
      const std::uint32_t from = owner[3 * std::size_t{t.span} + 2];
      const Token& u = in[from];
      const char* const a = in_text + u.text_offset;
      const char* const b = text + t.text_offset;
      const std::uint32_t length = t.text_length;
      if (((header(u) ^ header(t)) & compared) == 0 && a[0] == b[0] &&
          (length == 1 || std::memcmp(a + 1, b + 1, length - 1) == 0)) {
        t.kind = static_cast<TokenKind>(ZELK_KIND_INPUT);
        t.text_offset = from;
        t.text_length = 0;
        continue;
      }
    }
    if (t.kind == TokenKind::Punct) {
      const auto ch = static_cast<unsigned char>(text[t.text_offset]);
      const unsigned key = (ch & 127u) | (t.spacing == Spacing::Joint ? 128u : 0u);
      if (ch < 128 && punct_numbers[key] != 0xFF) {
        t.close_span = punct_numbers[key];
      } else {
        t.close_span = puncts.add(i);
        if (ch < 128 && t.close_span < 0xFF)
          punct_numbers[key] = static_cast<std::uint8_t>(t.close_span);
      }
    } else if (t.kind == TokenKind::Ident) {
      const char* const name = text + t.text_offset;
      const std::uint32_t length = t.text_length;
      const std::uint64_t head =
          head_word(name, length, t.text_offset + std::size_t{8} <= text_size);
      const std::uint64_t mixed =
          (head ^ (std::uint64_t{length} << 56) ^ t.raw) * 0x9E3779B97F4A7C15u;
      std::uint32_t slot = static_cast<std::uint32_t>(mixed >> 56);
      bool seen_before = false;
      while (slot_records[slot] != 0) {
        const Token& seen = tokens[slot_records[slot] - 1];
        if (slot_heads[slot] == head && seen.text_length == length && seen.raw == t.raw &&
            (length <= 8 || std::memcmp(text + seen.text_offset + 8, name + 8, length - 8) == 0)) {
          t.close_span = seen.close_span;
          seen_before = true;
          break;
        }
        slot = (slot + 1) % kSlots;
      }
      if (!seen_before) {
        if (idents.count < kMostNames) {
          slot_records[slot] = i + 1;
          slot_heads[slot] = head;
        }
        t.close_span = idents.add(i);
      }
    }
    if (number_of_name != nullptr) *number_of_name = t.close_span;
  }
  out.tokens.reserve(std::size_t{count} + idents.count + puncts.count);
  idents.append_table(out, count, TokenKind::Ident);
  puncts.append_table(out, count, TokenKind::Punct);
  return {top_level, idents.count, puncts.count};
}

}  // namespace zelk
