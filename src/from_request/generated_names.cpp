#include "from_request/generated_names.hpp"

#include <cstdint>
#include <string_view>

#include "syntax/fresh_names.hpp"

namespace zelk::from_request {

namespace {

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

  auto own_param_at = [&](std::uint32_t i) {
    return own_param != nullptr && buf.text_of(i) == own_param->name &&
           (within(item.generics.params_range, i) || within(item.fields.range, i));
  };
  // One pass over the item's identifiers marks the first 64 candidates of
  // each base, told apart by their first letter. Only an item that blocks
  // all 64 of one takes the general count.
  constexpr std::string_view kBases[3] = {"S", "M", "T"};
  std::uint64_t blocked[3] = {0, 0, 0};
  for (std::uint32_t i = item.range.begin; i < item.range.end; ++i) {
    if (buf.tokens[i].kind != TokenKind::Ident) continue;
    const std::string_view name = buf.text_of(i);
    const int k = name.empty()     ? -1
                  : name[0] == 'S' ? 0
                  : name[0] == 'M' ? 1
                  : name[0] == 'T' ? 2
                                   : -1;
    if (k < 0 || (k == 2 && own_param_at(i))) continue;
    const std::size_t c = fresh_candidate(name, kBases[k]);
    if (c < 64) blocked[k] |= std::uint64_t{1} << c;
  }
  if (blocked[0] == ~std::uint64_t{0} || blocked[1] == ~std::uint64_t{0} ||
      blocked[2] == ~std::uint64_t{0}) {
    FreshNames all(item);
    out.state = all.fresh("S");
    out.marker = all.fresh("M");
    // Without a parameter of its own nothing is skipped: the same names.
    out.wrapped = own_param ? FreshNames(item, own_param_at).fresh("T") : all.fresh("T");
    return out;
  }
  std::string* const names[3] = {&out.state, &out.marker, &out.wrapped};
  for (int k = 0; k < 3; ++k) {
    std::size_t free = 0;
    while ((blocked[k] >> free & 1) != 0) ++free;
    if (free > 0) *names[k] = fresh_candidate_name(kBases[k], free);
  }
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
