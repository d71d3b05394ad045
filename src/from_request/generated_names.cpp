#include "from_request/generated_names.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelk::from_request {

namespace {

// The item's identifiers that block a candidate `base`, `base0`, `base1`, ...:
// `taken[0]` for `base`, `taken[n + 1]` for `base{n}`. With k identifiers at
// most k candidates are blocked, so the first free one is found below k + 1.
class Candidates {
 public:
  Candidates(char base, std::size_t identifiers) : base_(base), taken_(identifiers + 1, false) {}

  void see(std::string_view name) {
    if (name.empty() || name.front() != base_) return;
    name.remove_prefix(1);
    if (name.empty()) return mark(0);
    if (name.size() > 1 && name.front() == '0') return;  // never generated
    std::size_t n = 0;
    for (char c : name) {
      if (c < '0' || c > '9') return;
      n = n * 10 + static_cast<std::size_t>(c - '0');
      if (n >= taken_.size()) return;
    }
    mark(n + 1);
  }

  std::string first_free() const {
    std::size_t i = 0;
    while (i < taken_.size() && taken_[i]) ++i;
    std::string out(1, base_);
    if (i > 0) out += std::to_string(i - 1);
    return out;
  }

 private:
  void mark(std::size_t i) {
    if (i < taken_.size()) taken_[i] = true;
  }

  char base_;
  std::vector<bool> taken_;
};

bool within(const TokenRange& r, std::uint32_t i) {
  return i >= r.begin && i < r.end;
}

}  // namespace

GeneratedNames generated_names(const Item& item) {
  GeneratedNames out{"S", "M", "T"};
  if (!item.range.buf) return out;
  const TokenBuffer& buf = *item.range.buf;

  const Ident* own_param = nullptr;
  if (item.generics.params.size() == 1 &&
      item.generics.params.front().kind == GenericParamKind::Type) {
    own_param = &item.generics.params.front().ident;
  }

  std::size_t identifiers = 0;
  for (std::uint32_t i = item.range.begin; i < item.range.end; ++i) {
    if (buf.tokens[i].kind == TokenKind::Ident) ++identifiers;
  }
  Candidates state('S', identifiers);
  Candidates marker('M', identifiers);
  Candidates wrapped('T', identifiers);
  // Group records are followed by their contents, so one pass over the
  // records sees every nested identifier.
  for (std::uint32_t i = item.range.begin; i < item.range.end; ++i) {
    if (buf.tokens[i].kind != TokenKind::Ident) continue;
    const std::string_view name = buf.text_of(i);
    state.see(name);
    marker.see(name);
    const bool is_own_param =
        own_param != nullptr && name == own_param->name &&
        (within(item.generics.params_range, i) || within(item.fields.range, i));
    if (!is_own_param) wrapped.see(name);
  }
  out.state = state.first_free();
  out.marker = marker.first_free();
  out.wrapped = wrapped.first_free();
  return out;
}

TokenBuffer rename_ident(const TokenRange& range, std::string_view from, std::string_view to) {
  TokenBuffer out;
  if (!range.buf || range.empty()) return out;
  const TokenBuffer& in = *range.buf;
  out.append_range(in, range.begin, range.end);
  if (from == to) return out;
  auto punct = [&](std::uint32_t i, char c) {
    return out.tokens[i].kind == TokenKind::Punct && out.text_of(i).front() == c;
  };
  for (std::uint32_t i = 0; i < out.size(); ++i) {
    Token& t = out.tokens[i];
    if (t.kind != TokenKind::Ident || out.text_of(t) != from) continue;
    const bool after_path_sep = i >= 2 && punct(i - 1, ':') && punct(i - 2, ':');
    const bool lifetime = i >= 1 && punct(i - 1, '\'');
    if (after_path_sep || lifetime) continue;
    t.text_offset = static_cast<std::uint32_t>(out.text.size());
    t.text_length = static_cast<std::uint32_t>(to.size());
    t.raw = 0;
    out.text.append(to);
  }
  return out;
}

}  // namespace zelk::from_request
