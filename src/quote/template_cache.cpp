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
  const char* data;  // the key: address and length of the text
  std::uint32_t size;
  std::uint32_t copy;  // the copy of its bytes in `copies`
  std::uint32_t first, last;
  std::uint32_t marks;
  std::uint32_t closes;
  std::uint32_t left_open;
};

// Plain arrays and the containers the core already instantiates: each new
// container type would cost every build of the core more than this file.
struct TemplateStore {
  std::uint32_t slots[kSlots] = {};  // entry index + 1; 0 marks a free slot
  StoredTemplate entries[kTemplateCacheEntries];
  std::uint32_t count = 0;
  TokenBuffer pool;
  std::string copies;
  std::vector<std::uint32_t> marks;
  TokenBuffer scratch;
  std::vector<std::uint32_t> scratch_open;
  TemplateCacheStats stats{};

  const StoredTemplate* find(std::string_view text);
  bool record(std::string_view text, StoredTemplate& t);
  void replay(const StoredTemplate& t, Span s, TokenBuffer& out, std::vector<std::uint32_t>& open);
};

const StoredTemplate* TemplateStore::find(std::string_view text) {
  const std::uint64_t key =
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text.data())) ^
      (static_cast<std::uint64_t>(text.size()) << 40);
  std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
  for (; slots[i] != 0; i = (i + 1) & (kSlots - 1)) {
    const StoredTemplate& t = entries[slots[i] - 1];
    if (t.data == text.data() && t.size == text.size()) {
      if (text.empty() || std::memcmp(copies.data() + t.copy, text.data(), text.size()) == 0) {
        return &t;
      }
      return nullptr;  // the buffer at this address holds another text now
    }
  }
  if (count >= kTemplateCacheEntries || stats.bytes >= kTemplateCacheBytes ||
      text.size() > kTemplateCacheMaxText || !record(text, entries[count])) {
    return nullptr;
  }
  slots[i] = ++count;
  stats.entries = count;
  return &entries[count - 1];
}

bool TemplateStore::record(std::string_view text, StoredTemplate& t) {
  // Under the text, one placeholder group per closer it holds stands for the
  // groups open before it: the lexer then drops none of its closers, and the
  // end it writes into a placeholder it closes tells where that happened.
  std::uint32_t closers = 0;
  for (const char c : text) closers += c == ')' || c == ']' || c == '}';
  scratch.tokens.clear();
  scratch.text.clear();
  scratch_open.clear();
  for (std::uint32_t k = 0; k < closers; ++k) {
    scratch_open.push_back(scratch.open_group(Delimiter::None, 0));
  }
  const auto at_zero = [](std::uint32_t, std::uint32_t) -> Span { return 0; };
  if (!lexer_detail::lex_into(text, at_zero, scratch, scratch_open, true).ok()) return false;

  const std::size_t bytes_before = copies.size() + pool.text.size();
  t.data = text.data();
  t.size = static_cast<std::uint32_t>(text.size());
  t.copy = static_cast<std::uint32_t>(copies.size());
  copies.append(text);
  t.first = pool.size();
  pool.append_range(scratch, closers, scratch.size());
  t.last = pool.size();
  t.marks = static_cast<std::uint32_t>(marks.size());
  // The placeholders left are the bottom of the stack; the text's own open
  // groups lie above them.
  std::uint32_t kept = 0;
  while (kept < scratch_open.size() && scratch_open[kept] < closers) ++kept;
  t.closes = closers - kept;
  for (std::uint32_t j = 0; j < t.closes; ++j) {
    marks.push_back(scratch.tokens[closers - 1 - j].end - closers);
  }
  t.left_open = static_cast<std::uint32_t>(scratch_open.size()) - kept;
  for (std::uint32_t k = kept; k < scratch_open.size(); ++k) {
    marks.push_back(scratch_open[k] - closers);
  }
  stats.bytes += copies.size() + pool.text.size() - bytes_before +
                 (t.last - t.first) * sizeof(Token) +
                 (t.closes + t.left_open) * sizeof(std::uint32_t);
  return true;
}

void TemplateStore::replay(const StoredTemplate& t, Span s, TokenBuffer& out,
                           std::vector<std::uint32_t>& open) {
  ++stats.replays;
  const std::uint32_t base = out.size();
  const std::uint32_t rebase = base - t.first;  // mod 2^32
  const std::size_t needed = out.tokens.size() + (t.last - t.first);
  if (needed > out.tokens.capacity()) {
    out.tokens.reserve(needed > 2 * out.tokens.capacity() ? needed : 2 * out.tokens.capacity());
  }
  if (t.last > t.first) {
    // The records' texts are back to back in the pool.
    const std::uint32_t text_first = pool.tokens[t.first].text_offset;
    const Token& back = pool.tokens[t.last - 1];
    const std::uint32_t shift = static_cast<std::uint32_t>(out.text.size()) - text_first;
    out.text.append(pool.text, text_first, back.text_offset + back.text_length - text_first);
    for (std::uint32_t i = t.first; i < t.last; ++i) {
      Token r = pool.tokens[i];
      r.span = s;
      r.close_span = s;
      r.text_offset += shift;
      r.end += rebase;
      out.tokens.push_back(r);
    }
  }
  // Closers of earlier groups come where the text's own groups are all
  // closed, so they may be applied after its records are in place.
  const std::uint32_t* mark = marks.data() + t.marks;
  for (std::uint32_t c = 0; c < t.closes && !open.empty(); ++c) {
    Token& g = out.tokens[open.back()];
    open.pop_back();
    g.end = base + mark[c];
    g.close_span = g.span;
  }
  mark += t.closes;
  for (std::uint32_t k = 0; k < t.left_open; ++k) open.push_back(base + mark[k]);
}

// One store per thread, allocated on its first template and freed with it.
class StoreHandle {
 public:
  StoreHandle() = default;
  StoreHandle(const StoreHandle&) = delete;
  StoreHandle& operator=(const StoreHandle&) = delete;
  ~StoreHandle() { delete store_; }
  TemplateStore& get() {
    if (store_ == nullptr) store_ = new TemplateStore();
    return *store_;
  }
  TemplateCacheStats stats() const { return store_ ? store_->stats : TemplateCacheStats{}; }

 private:
  TemplateStore* store_ = nullptr;
};

thread_local StoreHandle handle;

}  // namespace

bool append_template(std::string_view text, Span s, TokenBuffer& out,
                     std::vector<std::uint32_t>& open) {
  TemplateStore& store = handle.get();
  if (const StoredTemplate* t = store.find(text)) {
    store.replay(*t, s, out, open);
    return true;
  }
  const auto at_current = [s](std::uint32_t, std::uint32_t) { return s; };
  return lexer_detail::lex_into(text, at_current, out, open, true).ok();
}

TemplateCacheStats template_cache_stats() {
  return handle.stats();
}

}  // namespace zelk::quote_detail
