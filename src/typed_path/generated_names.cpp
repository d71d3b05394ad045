#include "typed_path/generated_names.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>

namespace zelk::typed_path {

namespace {

class TakenNames {
 public:
  TakenNames(const Item& item, const std::vector<Ident>& captures) {
    if (item.range.buf) {
      const TokenBuffer& buf = *item.range.buf;
      // The buffer is flat: group contents follow their group's record.
      for (std::uint32_t i = item.range.begin; i < item.range.end; ++i) {
        if (buf.tokens[i].kind == TokenKind::Ident) spelled_.push_back(buf.text_of(i));
      }
    }
    for (const Ident& capture : captures) spelled_.push_back(capture.name);
    std::sort(spelled_.begin(), spelled_.end());
  }

  // `base` if free, else the first free of `base0`, `base1`, ...
  std::string fresh(const std::string& base) const {
    std::string name = base;
    for (unsigned n = 0; taken(name); ++n) name = base + std::to_string(n);
    return name;
  }
  void take(const std::string& name) { picked_.insert(name); }

 private:
  bool taken(const std::string& name) const {
    return std::binary_search(spelled_.begin(), spelled_.end(), std::string_view(name)) ||
           picked_.count(name) != 0;
  }

  // Views into the item's tokens and the captures, which outlive this.
  std::vector<std::string_view> spelled_;
  std::set<std::string> picked_;
};

// In a pattern, an identifier that names a unit struct, unit variant or
// constant in scope matches that value instead of binding (`None`). Such
// items are capitalised by the language's naming lints, so a name that
// starts in lower case or with `_` binds as written.
bool binds_as_written(const Ident& capture) {
  const char c = capture.name.empty() ? '\0' : capture.name.front();
  return c == '_' || (c >= 'a' && c <= 'z');
}

}  // namespace

GeneratedNames generated_names(const Item& item, const std::vector<Ident>& captures) {
  TakenNames taken(item, captures);
  GeneratedNames names;
  // `S…`, `f…` and `capture…` names cannot spell one another, so only the
  // bindings, which may, need to be marked taken.
  names.state = taken.fresh("S");
  names.formatter = taken.fresh("f");
  names.bindings.reserve(captures.size());
  for (std::size_t i = 0; i < captures.size(); ++i) {
    const Ident& capture = captures[i];
    if (binds_as_written(capture)) {
      names.bindings.push_back(capture);
      continue;
    }
    Ident binding;
    binding.name = taken.fresh("capture" + std::to_string(i));
    taken.take(binding.name);
    binding.span = capture.span;
    names.bindings.push_back(std::move(binding));
  }
  return names;
}

}  // namespace zelk::typed_path
