#include "lib/infer_state_types.hpp"

namespace zelk {

std::vector<Type> infer_state_types(const std::vector<const Type*>& types) {
  std::vector<Type> out;
  for (const Type* ty : types) {
    const PathSegment* last = generic_last_segment(*ty, "State");
    if (!last || last->args.size() != 1) continue;
    const GenericArgument& arg = last->args.front();
    if (arg.kind != GenericArgKind::Type || arg.type.size() != 1) continue;
    out.push_back(arg.type.front());
  }
  return out;
}

}  // namespace zelk
