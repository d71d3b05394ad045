#include "quote/template_cache.hpp"

#include <cstring>
#include <string>

#include "lexer/lex_into.hpp"

namespace zelk::quote_detail {

namespace {

constexpr unsigned kSlotBits = 11;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
static_assert(kSlots >= 2 * kTemplateCacheEntries, "the table stays at most half full");

// A lexed text. Its records sit in the pool at span 0. `marks` indexes the
// store's marks: first `closes` record positions at which the text closes a
// group opened before it, then the positions of the `left_open` groups it
// opens and does not close.
struct StoredTemplate {
  std::uint32_t key;  // the copy of the text in keys_
  std::uint32_t first, last;
  std::uint32_t text_first;
  std::uint32_t text_last;
  std::uint32_t marks;
  std::uint32_t closes;
  std::uint32_t left_open;
};

struct TemplateSlot {
  const char* data;
  std::size_t size;
  std::uint32_t entry;  // index + 1; 0 marks a free slot
};

class TemplateStore {
 public:
  const StoredTemplate* find(std::string_view text);
  void replay(const StoredTemplate& t, Span s, TokenBuffer& out, std::vector<std::uint32_t>& open);
  TemplateCacheStats stats{};

 private:
  bool record(std::string_view text);

  std::vector<TemplateSlot> slots_;
  std::vector<StoredTemplate> entries_;
  TokenBuffer pool_;
  std::string keys_;
  std::vector<std::uint32_t> marks_;
  TokenBuffer scratch_;
  std::vector<std::uint32_t> scratch_open_;
};

const StoredTemplate* TemplateStore::find(std::string_view text) {
  if (slots_.empty()) slots_.resize(kSlots);
  const std::uint64_t key =
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text.data())) ^
      (static_cast<std::uint64_t>(text.size()) << 40);
  std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
  while (slots_[i].entry != 0) {
    const TemplateSlot& slot = slots_[i];
    if (slot.data == text.data() && slot.size == text.size()) {
      const StoredTemplate& t = entries_[slot.entry - 1];
      if (text.empty() || std::memcmp(keys_.data() + t.key, text.data(), text.size()) == 0) {
        return &t;
      }
      return nullptr;  // the buffer at this address holds another text now
    }
    i = (i + 1) & (kSlots - 1);
  }
  if (entries_.size() >= kTemplateCacheEntries || stats.bytes >= kTemplateCacheBytes ||
      text.size() > kTemplateCacheMaxText || !record(text)) {
    return nullptr;
  }
  slots_[i] = TemplateSlot{text.data(), text.size(), static_cast<std::uint32_t>(entries_.size())};
  return &entries_.back();
}

bool TemplateStore::record(std::string_view text) {
  // Under the text, one placeholder group per closer it holds stands for the
  // groups open before it: the lexer then drops none of its closers, and the
  // end it writes into a placeholder it closes tells where that happened.
  std::uint32_t closers = 0;
  for (const char c : text) closers += c == ')' || c == ']' || c == '}';
  scratch_.tokens.clear();
  scratch_.text.clear();
  scratch_open_.clear();
  for (std::uint32_t k = 0; k < closers; ++k) {
    scratch_open_.push_back(scratch_.open_group(Delimiter::None, 0));
  }
  const auto at_zero = [](std::uint32_t, std::uint32_t) -> Span { return 0; };
  if (!lexer_detail::lex_into(text, at_zero, scratch_, scratch_open_, true).ok()) return false;

  StoredTemplate t{};
  t.key = static_cast<std::uint32_t>(keys_.size());
  keys_.append(text);
  t.first = pool_.size();
  t.text_first = static_cast<std::uint32_t>(pool_.text.size());
  pool_.append_range(scratch_, closers, scratch_.size());
  t.last = pool_.size();
  t.text_last = static_cast<std::uint32_t>(pool_.text.size());
  t.marks = static_cast<std::uint32_t>(marks_.size());
  // The placeholders left are the bottom of the stack; the text's own open
  // groups lie above them.
  std::uint32_t kept = 0;
  while (kept < scratch_open_.size() && scratch_open_[kept] < closers) ++kept;
  t.closes = closers - kept;
  for (std::uint32_t j = 0; j < t.closes; ++j) {
    marks_.push_back(scratch_.tokens[closers - 1 - j].end - closers);
  }
  t.left_open = static_cast<std::uint32_t>(scratch_open_.size()) - kept;
  for (std::uint32_t k = kept; k < scratch_open_.size(); ++k) {
    marks_.push_back(scratch_open_[k] - closers);
  }
  entries_.push_back(t);
  stats.entries = entries_.size();
  stats.bytes += sizeof(TemplateSlot) + sizeof(StoredTemplate) + text.size() +
                 (t.last - t.first) * sizeof(Token) + (t.text_last - t.text_first) +
                 (t.closes + t.left_open) * sizeof(std::uint32_t);
  return true;
}

void TemplateStore::replay(const StoredTemplate& t, Span s, TokenBuffer& out,
                           std::vector<std::uint32_t>& open) {
  ++stats.replays;
  const std::uint32_t base = out.size();
  const std::uint32_t rebase = base - t.first;  // mod 2^32
  const std::uint32_t shift =
      static_cast<std::uint32_t>(out.text.size()) - t.text_first;  // mod 2^32
  out.text.append(pool_.text, t.text_first, t.text_last - t.text_first);
  out.tokens.insert(out.tokens.end(), pool_.tokens.begin() + t.first,
                    pool_.tokens.begin() + t.last);
  for (std::uint32_t i = base; i < out.size(); ++i) {
    Token& r = out.tokens[i];
    r.span = s;
    r.close_span = s;
    r.text_offset += shift;
    r.end += rebase;
  }
  // Closers of earlier groups come where the text's own groups are all
  // closed, so they may be applied after its records are in place.
  const std::uint32_t* mark = marks_.data() + t.marks;
  for (std::uint32_t c = 0; c < t.closes && !open.empty(); ++c) {
    Token& g = out.tokens[open.back()];
    open.pop_back();
    g.end = base + mark[c];
    g.close_span = g.span;
  }
  mark += t.closes;
  for (std::uint32_t k = 0; k < t.left_open; ++k) open.push_back(base + mark[k]);
}

thread_local TemplateStore store;

}  // namespace

bool append_template(std::string_view text, Span s, TokenBuffer& out,
                     std::vector<std::uint32_t>& open) {
  if (const StoredTemplate* t = store.find(text)) {
    store.replay(*t, s, out, open);
    return true;
  }
  const auto at_current = [s](std::uint32_t, std::uint32_t) { return s; };
  return lexer_detail::lex_into(text, at_current, out, open, true).ok();
}

TemplateCacheStats template_cache_stats() {
  return store.stats;
}

}  // namespace zelk::quote_detail
