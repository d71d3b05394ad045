// Names that generated code declares for itself (type parameters, bindings)
// must not be names the user's item already spells, or they would capture or
// shadow the user's. This picks the first free one of `base`, `base0`,
// `base1`, ... against every identifier of an item.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/ast.hpp"
#include "tokens/function_ref.hpp"
#include "tokens/vec.hpp"

namespace zelk {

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
  // The first candidate no name blocks: by one pass over the names, or by
  // looking candidates up in the index.
  std::size_t first_free(std::string_view base) const;
  std::size_t first_free_indexed(std::string_view base) const;

  Vec<std::string_view> spelled_;  // views into the item, and added names
  Vec<std::string> taken_;         // names handed out with `take`
  // A derive asks for a few names, and a pass over the names for each is
  // cheapest. A binding per capture asks for as many as the item has names,
  // which passes would make quadratic: past kPassCalls calls every name is
  // in `index_`, and each call probes only the candidates that are blocked.
  static constexpr std::size_t kPassCalls = 8;
  std::size_t calls_ = 0;

  // A set of names: open addressing over a power-of-two table kept at most
  // half full. An empty slot is an empty string, so the empty name (which
  // no identifier is, but `add` may be given one) is a flag of its own.
  class Index {
   public:
    void reserve(std::size_t names);
    void insert(std::string_view name);
    bool contains(std::string_view name) const;

   private:
    std::size_t slot_of(std::string_view name) const;
    Vec<std::string> slots_;
    std::size_t used_ = 0;
    bool has_empty_ = false;
  };
  Index index_;
};

}  // namespace zelk
