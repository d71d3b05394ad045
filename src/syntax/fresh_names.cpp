#include "syntax/fresh_names.hpp"

namespace zelk {

namespace {

// Which candidate of `base` the identifier `name` spells: 0 for `base`
// itself, n + 1 for `base` followed by n written as std::to_string writes
// it, else no candidate (a value past any count of names).
std::size_t fresh_candidate(std::string_view name, std::string_view base) {
  constexpr std::size_t kNoCandidate = ~std::size_t{0};
  if (name.size() < base.size() || name.substr(0, base.size()) != base) return kNoCandidate;
  const std::string_view digits = name.substr(base.size());
  if (digits.empty()) return 0;
  // No leading zero; nine digits or fewer cannot overflow.
  if (digits.size() > 9 || (digits[0] == '0' && digits.size() > 1)) return kNoCandidate;
  std::size_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return kNoCandidate;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n + 1;
}

// Candidate `n` of `base` as a name.
std::string fresh_candidate_name(std::string_view base, std::size_t n) {
  std::string name(base);
  if (n > 0) name += std::to_string(n - 1);
  return name;
}

}  // namespace

FreshNames::FreshNames(const Item& item) {
  collect(item, [](std::uint32_t) { return false; });
}

FreshNames::FreshNames(const Item& item, FunctionRef<bool(std::uint32_t)> skip) {
  collect(item, skip);
}

void FreshNames::collect(const Item& item, FunctionRef<bool(std::uint32_t)> skip) {
  if (!item.range.buf) return;
  const TokenBuffer& buf = *item.range.buf;
  // At most one name per record: one allocation.
  if (item.range.end > item.range.begin) spelled_.reserve(item.range.end - item.range.begin);
  // The buffer is flat: group contents follow their group's record.
  for (std::uint32_t i = item.range.begin; i < item.range.end; ++i) {
    if (buf.tokens[i].kind != TokenKind::Ident) continue;
    if (skip(i)) continue;
    spelled_.push_back(buf.text_of(i));
  }
}

void FreshNames::add(std::string_view name) {
  spelled_.push_back(name);
  if (calls_ > kPassCalls) index_.insert(name);
}

std::string FreshNames::fresh(std::string_view base, bool take) {
  if (++calls_ == kPassCalls + 1) {
    index_.reserve(spelled_.size() + taken_.size());
    for (const std::string_view name : spelled_) index_.insert(name);
    for (const std::string& name : taken_) index_.insert(name);
  }
  const std::size_t n = calls_ > kPassCalls ? first_free_indexed(base) : first_free(base);
  std::string name = fresh_candidate_name(base, n);
  if (take) {
    taken_.push_back(name);
    if (calls_ > kPassCalls) index_.insert(name);
  }
  return name;
}

std::size_t FreshNames::first_free_indexed(std::string_view base) const {
  // Each blocked candidate is a name the index holds, so the probes of all
  // calls together stay within the names' total length.
  std::size_t n = 0;
  while (index_.contains(fresh_candidate_name(base, n))) ++n;
  return n;
}

std::size_t FreshNames::first_free(std::string_view base) const {
  // Each name blocks at most one candidate, so one of the first
  // (spelled + taken + 1) is free: one pass marks them. The first 64 are
  // bits, the rest, rarely reached, a vector made when a name blocks one.
  // A name that does not start as `base` does is passed over at its first
  // character.
  const std::size_t count = spelled_.size() + taken_.size() + 1;
  std::uint64_t low = 0;
  std::string high;  // a byte per candidate from the 64th
  const auto mark = [&](std::string_view name) {
    if (!base.empty() && (name.empty() || name.front() != base.front())) return;
    const std::size_t c = fresh_candidate(name, base);
    if (c < 64) {
      low |= std::uint64_t{1} << c;
    } else if (c < count) {
      if (high.empty()) high.assign(count - 64, '\0');
      high[c - 64] = 1;
    }
  };
  for (const std::string_view name : spelled_) mark(name);
  for (const std::string& name : taken_) mark(name);
  std::size_t free = 0;
  while (free < 64 && (low >> free & 1) != 0) ++free;
  while (free >= 64 && free - 64 < high.size() && high[free - 64] != 0) ++free;
  return free;
}

void FreshNames::Index::reserve(std::size_t names) {
  std::size_t capacity = 16;
  while (capacity < 2 * names) capacity *= 2;
  if (capacity <= slots_.size()) return;
  Vec<std::string> old;
  old.swap(slots_);
  slots_.resize(capacity);
  used_ = 0;
  for (std::string& name : old) {
    if (name.empty()) continue;
    slots_[slot_of(name)] = std::move(name);
    ++used_;
  }
}

void FreshNames::Index::insert(std::string_view name) {
  if (name.empty()) {
    has_empty_ = true;
    return;
  }
  if (2 * (used_ + 1) > slots_.size()) reserve(used_ + 1);
  std::string& slot = slots_[slot_of(name)];
  if (!slot.empty()) return;
  slot = name;
  ++used_;
}

bool FreshNames::Index::contains(std::string_view name) const {
  if (name.empty()) return has_empty_;
  return !slots_.empty() && !slots_[slot_of(name)].empty();
}

// The slot holding `name`, or the free slot where it belongs.
std::size_t FreshNames::Index::slot_of(std::string_view name) const {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(hash) & mask;
  while (!slots_[i].empty() && slots_[i] != name) i = (i + 1) & mask;
  return i;
}

}  // namespace zelk
