// Names that generated code declares for itself (type parameters, bindings)
// must not be names the user's item already spells, or they would capture or
// shadow the user's. This picks the first free one of `base`, `base0`,
// `base1`, ... against every identifier of an item.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/ast.hpp"
#include "tokens/function_ref.hpp"

namespace zelk {

// Which candidate of `base` the identifier `name` spells: 0 for `base`
// itself, n + 1 for `base` followed by n written as std::to_string writes
// it, else no candidate (a value past any count of names).
std::size_t fresh_candidate(std::string_view name, std::string_view base);
// Candidate `n` of `base` as a name.
std::string fresh_candidate_name(std::string_view base, std::size_t n);

class FreshNames {
 public:
  // Every identifier of `item`, attributes and nested groups included.
  explicit FreshNames(const Item& item);
  // The same, except the identifiers at the token indexes `skip` accepts.
  FreshNames(const Item& item, FunctionRef<bool(std::uint32_t)> skip);

  // A name to count as spelled too; the view must outlive this.
  void add(std::string_view name);

  // `base` if free, else the first free of `base0`, `base1`, ...; with
  // `take`, the result counts as spelled from then on.
  std::string fresh(std::string_view base, bool take = false);

 private:
  void collect(const Item& item, FunctionRef<bool(std::uint32_t)> skip);
  // The first candidate no name blocks.
  std::size_t first_free(std::string_view base) const;

  std::vector<std::string_view> spelled_;  // views into the item, and added names
  std::vector<std::string> taken_;         // names handed out with `take`
};

}  // namespace zelk
