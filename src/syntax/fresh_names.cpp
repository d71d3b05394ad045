#include "syntax/fresh_names.hpp"

#include <algorithm>

namespace zelk {

FreshNames::FreshNames(const Item& item) {
  collect(item, [](std::uint32_t) { return false; });
}

FreshNames::FreshNames(const Item& item, FunctionRef<bool(std::uint32_t)> skip) {
  collect(item, skip);
}

void FreshNames::collect(const Item& item, FunctionRef<bool(std::uint32_t)> skip) {
  if (!item.range.buf) return;
  const TokenBuffer& buf = *item.range.buf;
  // The buffer is flat: group contents follow their group's record.
  for (std::uint32_t i = item.range.begin; i < item.range.end; ++i) {
    if (buf.tokens[i].kind != TokenKind::Ident) continue;
    if (skip(i)) continue;
    spelled_.push_back(buf.text_of(i));
  }
  sorted_ = false;
}

void FreshNames::add(std::string_view name) {
  spelled_.push_back(name);
  sorted_ = false;
}

bool FreshNames::spelled(std::string_view name) const {
  return std::binary_search(spelled_.begin(), spelled_.end(), name) ||
         taken_.find(name) != taken_.end();
}

std::string FreshNames::fresh(std::string_view base, bool take) {
  if (!sorted_) {
    std::sort(spelled_.begin(), spelled_.end());
    sorted_ = true;
  }
  // Each spelled name blocks at most one candidate, so this ends within
  // (spelled + taken + 1) steps.
  std::string name(base);
  for (unsigned n = 0; spelled(name); ++n) name = std::string(base) + std::to_string(n);
  if (take) taken_.insert(name);
  return name;
}

}  // namespace zelk
