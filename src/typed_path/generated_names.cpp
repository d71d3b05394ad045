#include "typed_path/generated_names.hpp"

#include <string>
#include <utility>

#include "syntax/fresh_names.hpp"
#include "tokens/vec.hpp"
#include "typed_path/path_template.hpp"

namespace zelk::typed_path {

namespace {

// In a pattern, an identifier that names a unit struct, unit variant or
// constant in scope matches that value instead of binding (`None`). Such
// items are capitalised by the language's naming lints, so a name that
// starts in lower case or with `_` binds as written.
bool binds_as_written(const Ident& capture) {
  const char c = capture.name.empty() ? '\0' : capture.name.front();
  return c == '_' || (c >= 'a' && c <= 'z');
}

}  // namespace

GeneratedNames generated_names(const Item& item, const Vec<Ident>& captures) {
  FreshNames taken(item);
  for (const Ident& capture : captures) taken.add(capture.name);
  GeneratedNames names;
  // `S…`, `f…` and `capture…` names cannot spell one another, so only the
  // bindings, which may, need to be marked taken.
  names.state = taken.fresh("S");
  names.formatter = taken.fresh("f");
  names.bindings.reserve(captures.size());
  for (std::size_t i = 0; i < captures.size(); ++i) {
    Ident binding = captures[i];
    if (!binds_as_written(binding)) {
      binding.name = taken.fresh(with_number("capture", i), /*take=*/true);
      binding.raw = false;
    }
    names.bindings.push_back(std::move(binding));
  }
  return names;
}

}  // namespace zelk::typed_path
