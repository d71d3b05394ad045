#include "quote/template_cache.hpp"

#include <cstring>
#include <string>

#include "lexer/lex_into.hpp"
#include "lib/compiler.hpp"
#include "tokens/vec.hpp"

namespace zelk::quote_detail {

namespace {

constexpr unsigned kSlotBits = 11;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
static_assert(kSlots >= 2 * kTemplateCacheEntries, "the table stays at most half full");
constexpr unsigned kNameSlotBits = 10;
constexpr std::size_t kNameSlots = std::size_t{1} << kNameSlotBits;
static_assert(kNameSlots >= 2 * kTemplateNames, "the table stays at most half full");

}  // namespace

// A lexed text, in the pool: `closers` placeholder groups (see record), its
// records at span 0 (text offsets and group ends counted from its own), then one marker per group
// it leaves open, whose `end` is that group's index. In the pool's text: the records' texts, then a
// copy of the text itself.
struct StoredTemplate {
  const char* data;  // the key: address and length of the text
  std::uint32_t size;
  std::uint32_t first, last;
  std::uint32_t closers;  // placeholders
  std::uint32_t kept;     // placeholders the text does not close
  std::uint32_t left_open;
  std::uint32_t text;
  std::uint32_t text_size;
};

// Plain arrays and the containers the core already instantiates: each new
// container type would cost every build of the core more than this file.
struct TemplateStore {
  std::uint32_t slots[kSlots] = {};  // entry index + 1; 0 marks a free slot
  StoredTemplate entries[kTemplateCacheEntries];
  std::uint32_t count = 0;
  TokenBuffer pool;
  Vec<std::uint32_t> open;  // while recording
  TemplateCacheStats stats{};
  // The names of the stored templates' leaves, found by their text's hash:
  // where the pool's text holds each, and its kind and form.
  struct Name {
    std::uint32_t text;
    std::uint32_t length;
    std::uint32_t kind_and_form;
  };
  std::uint32_t name_slots[kNameSlots] = {};  // name number + 1; 0 marks a free slot
  Name names[kTemplateNames];
  std::uint32_t name_count = 0;
  TemplateNameNumbers numbers;

  // The stored text, stored now if there is room; nullptr when it is not
  // stored (no room, or it does not lex).
  const StoredTemplate* find(std::string_view text, bool constant);
  // Lexes `text` onto the end of the pool; false when it does not lex.
  // `named`: the text is stored for good, so its leaves get name numbers.
  bool record(std::string_view text, StoredTemplate& t, bool named);
  // The number of the name of pool record `r` (a leaf), numbered now if it
  // is new; kTemplateNames when there is no room for it.
  std::uint32_t name_of(std::uint32_t r);
  // Drops the records of `t`, the last recorded, from the pool.
  void forget(const StoredTemplate& t);
  // Nullptr, or what is wrong with the text where it is replayed.
  const char* replay(const StoredTemplate& t, Span s, TokenBuffer& out, Vec<std::uint32_t>& open);
};

// Inlined into append_template, its one caller, which every template passes.
ZELK_ALWAYS_INLINE const StoredTemplate* TemplateStore::find(std::string_view text, bool constant) {
  const std::uint64_t key =
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text.data())) ^
      (static_cast<std::uint64_t>(text.size()) << 40);
  std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
  for (; slots[i] != 0; i = (i + 1) & (kSlots - 1)) {
    const StoredTemplate& t = entries[slots[i] - 1];
    if (t.data == text.data() && t.size == text.size()) {
      if (constant || text.empty() ||
          std::memcmp(pool.text.data() + t.text + t.text_size, text.data(), text.size()) == 0) {
        return &t;
      }
      return nullptr;  // the buffer at this address holds another text now
    }
  }
  if (count >= kTemplateCacheEntries || stats.bytes >= kTemplateCacheBytes ||
      text.size() > kTemplateCacheMaxText || !record(text, entries[count], true)) {
    return nullptr;
  }
  const StoredTemplate& t = entries[count];
  stats.bytes += (pool.size() - t.first) * sizeof(Token) + t.text_size + text.size();
  slots[i] = ++count;
  stats.entries = count;
  return &t;
}

bool TemplateStore::record(std::string_view text, StoredTemplate& t, bool named) {
  // Under the text, one placeholder group per closer it holds stands for the
  // groups open before it: the lexer then drops none of its closers, and the
  // end it writes into a placeholder it closes tells where that happened.
  t.first = pool.size();
  t.text = static_cast<std::uint32_t>(pool.text.size());
  t.closers = 0;
  for (const char c : text) t.closers += c == ')' || c == ']' || c == '}';
  open.clear();
  for (std::uint32_t k = 0; k < t.closers; ++k) {
    open.push_back(pool.open_group(Delimiter::None, 0));
  }
  const auto at_zero = [](std::uint32_t, std::uint32_t) -> Span { return 0; };
  if (!lexer_detail::lex_into(text, at_zero, pool, open, true).ok()) {
    forget(t);
    return false;
  }
  t.last = pool.size();
  t.text_size = static_cast<std::uint32_t>(pool.text.size()) - t.text;
  pool.text.append(text.data(), text.size());
  t.data = text.data();
  t.size = static_cast<std::uint32_t>(text.size());
  // The placeholders left are the bottom of the stack; the text's own open
  // groups lie above them.
  t.kept = 0;
  while (t.kept < open.size() && open[t.kept] < t.first + t.closers) ++t.kept;
  t.left_open = static_cast<std::uint32_t>(open.size()) - t.kept;
  for (std::size_t k = t.kept; k < open.size(); ++k) {
    pool.tokens[pool.open_group(Delimiter::None, 0)].end = open[k];
  }
  // The records count their text offsets and group ends from the text's
  // first: a replay adds where they land, all in one pass. The texts lie
  // back to back, and every group end stays within the records.
  for (std::uint32_t i = t.first + t.closers; i < t.last; ++i) {
    Token& r = pool.tokens[i];
    const bool leaf = r.kind == TokenKind::Ident || r.kind == TokenKind::Punct;
    const std::uint32_t name = named && leaf ? name_of(i) : kTemplateNames;
    if (name < kTemplateNames) {
      r.delim = kTemplateName;
      r.close_span = name;
    }
    r.text_offset -= t.text;
    r.end -= t.first + t.closers;
  }
  return true;
}

std::uint32_t TemplateStore::name_of(std::uint32_t r) {
  const Token& leaf = pool.tokens[r];
  const std::string_view text = pool.text_of(leaf);
  const std::uint32_t kind_and_form =
      static_cast<std::uint32_t>(leaf.kind) << 8 |
      (leaf.kind == TokenKind::Ident ? leaf.raw : static_cast<std::uint8_t>(leaf.spacing));
  std::uint64_t hash = 0xCBF29CE484222325ull ^ kind_and_form;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  std::size_t i = static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - kNameSlotBits));
  for (; name_slots[i] != 0; i = (i + 1) & (kNameSlots - 1)) {
    const Name& seen = names[name_slots[i] - 1];
    if (seen.kind_and_form == kind_and_form &&
        std::string_view(pool.text).substr(seen.text, seen.length) == text) {
      return name_slots[i] - 1;
    }
  }
  if (name_count == kTemplateNames) return kTemplateNames;
  names[name_count] = {leaf.text_offset, leaf.text_length, kind_and_form};
  name_slots[i] = ++name_count;
  return name_count - 1;
}

void TemplateStore::forget(const StoredTemplate& t) {
  pool.tokens.resize(t.first);
  pool.text.resize(t.text);
}

// Inlined into append_template too: the call would be a share of every
// template's cost.
ZELK_ALWAYS_INLINE const char* TemplateStore::replay(const StoredTemplate& t, Span s,
                                                     TokenBuffer& out, Vec<std::uint32_t>& open) {
  // Closers of earlier groups come where the text's own groups are all
  // closed; the top of the stack is closed first.
  if (open.size() < t.closers - t.kept) return "a code template closes a group it did not open";
  const Token* const placeholders = pool.tokens.data() + t.first;
  const std::uint32_t records = t.first + t.closers;
  const std::uint32_t base = out.size();
  for (std::uint32_t c = t.closers; c-- > t.kept;) {
    Token& g = out.tokens[open.back()];
    open.pop_back();
    g.end = base + (placeholders[c].end - records);
    g.close_span = g.span;
  }
  const std::uint32_t count = t.last - records;
  if (count > 0) {
    const std::uint32_t text_base = static_cast<std::uint32_t>(out.text.size());
    Token* const to = out.tokens.extend(count);
    const Token* from = pool.tokens.data() + records;
    // Copied and placed in one pass: a template holds a few records, too
    // few for a call to memcpy to pay.
    for (Token *r = to, *const last = to + count; r != last; ++r, ++from) {
      std::memcpy(static_cast<void*>(r), from, sizeof(Token));
      r->span = s;
      if (r->delim != kTemplateName) r->close_span = s;
      r->text_offset += text_base;
      r->end += base;
    }
    out.text.append(pool.text.data() + t.text, t.text_size);
  }
  for (std::uint32_t m = t.last; m < t.last + t.left_open; ++m) {
    open.push_back(base + (pool.tokens[m].end - records));
  }
  return nullptr;
}

namespace {

// One store per thread, allocated on its first template and freed with it.
// Templates reach it through a plain pointer: a thread_local of a type with
// a destructor is reached through a call that checks it is set up.
class StoreHandle {
 public:
  StoreHandle() = default;
  StoreHandle(const StoreHandle&) = delete;
  StoreHandle& operator=(const StoreHandle&) = delete;
  ~StoreHandle();
  TemplateStore* store = nullptr;
};

thread_local StoreHandle handle;
thread_local TemplateStore* store_of_thread = nullptr;

StoreHandle::~StoreHandle() {
  delete store;
  store_of_thread = nullptr;
}

ZELK_NOINLINE TemplateStore& new_store() {
  // Default-initialised: the arrays that need clearing say so themselves,
  // the rest is written before it is read.
  handle.store = new TemplateStore;
  store_of_thread = handle.store;
  return *handle.store;
}

}  // namespace

TemplateStore& this_thread_store() {
  TemplateStore* const store = store_of_thread;
  return store != nullptr ? *store : new_store();
}

const char* append_template(TemplateStore& store, std::string_view text, bool constant, Span s,
                            TokenBuffer& out, Vec<std::uint32_t>& open) {
  if (const StoredTemplate* t = store.find(text, constant)) {
    ++store.stats.replays;
    return store.replay(*t, s, out, open);
  }
  // Not stored: recorded for this call alone, so that it is read the same way.
  StoredTemplate once;
  if (!store.record(text, once, false)) return "a code template does not lex";
  const char* const problem = store.replay(once, s, out, open);
  store.forget(once);
  return problem;
}

TemplateNameNumbers& begin_template_name_numbers() {
  TemplateNameNumbers& n = this_thread_store().numbers;
  if (++n.stamp == 0) {  // after 2^32 passes: the old stamps could match again
    std::memset(n.seen, 0, sizeof n.seen);
    n.stamp = 1;
  }
  return n;
}

TemplateCacheStats template_cache_stats() {
  return store_of_thread != nullptr ? store_of_thread->stats : TemplateCacheStats{};
}

}  // namespace zelk::quote_detail
