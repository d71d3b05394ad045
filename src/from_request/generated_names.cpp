#include "from_request/generated_names.hpp"

#include <cstdint>
#include <string_view>

#include "syntax/fresh_names.hpp"

namespace zelk::from_request {

namespace {

bool within(const TokenRange& r, std::uint32_t i) {
  return i >= r.begin && i < r.end;
}

// Whether some identifier of the item is one of the letters `S`, `M`, `T`,
// alone or followed by digits: only such a name can block a candidate.
bool spells_a_candidate(const Item& item) {
  const TokenBuffer& buf = *item.range.buf;
  const Token* const last = buf.tokens.data() + item.range.end;
  for (const Token* t = buf.tokens.data() + item.range.begin; t < last; ++t) {
    if (t->kind != TokenKind::Ident) continue;
    const char* const name = buf.text.data() + t->text_offset;
    if (name[0] != 'S' && name[0] != 'M' && name[0] != 'T') continue;
    std::uint32_t k = 1;
    while (k < t->text_length && name[k] >= '0' && name[k] <= '9') ++k;
    if (k == t->text_length) return true;
  }
  return false;
}

}  // namespace

GeneratedNames generated_names(const Item& item) {
  GeneratedNames out{"S", "M", "T"};
  if (!item.range.buf) return out;
  // Most items spell none: each name is then its base.
  if (!spells_a_candidate(item)) return out;
  const TokenBuffer& buf = *item.range.buf;

  const Ident* own_param = nullptr;
  if (item.generics.params.size() == 1 &&
      item.generics.params.front().kind == GenericParamKind::Type) {
    own_param = &item.generics.params.front().ident;
  }

  auto own_param_at = [&](std::uint32_t i) {
    return buf.text_of(i) == own_param->name &&
           (within(item.generics.params_range, i) || within(item.fields.range, i));
  };
  FreshNames all(item);
  out.state = all.fresh("S");
  out.marker = all.fresh("M");
  // Without a parameter of its own nothing is skipped: the same names.
  out.wrapped = own_param ? FreshNames(item, own_param_at).fresh("T") : all.fresh("T");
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
    const Token& t = out.tokens[i];
    if (t.kind != TokenKind::Ident || out.text_of(t) != from) continue;
    const bool after_path_sep = i >= 2 && punct(i - 1, ':') && punct(i - 2, ':');
    const bool lifetime = i >= 1 && punct(i - 1, '\'');
    if (after_path_sep || lifetime) continue;
    out.rename_ident(i, to, false);
  }
  return out;
}

}  // namespace zelk::from_request
