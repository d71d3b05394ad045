/*
 * Narrows a type step by step to its sole type argument, giving null at the first mismatch.
 */
#include "lib/infer_state_types.hpp"

namespace zelk {

const Type* infer_state_type(const Type& ty) {
  const PathSegment* last = generic_last_segment(ty, "State");
  if (!last || last->args.size() != 1) return nullptr;
  const GenericArgument& arg = last->args.front();
  // The size check keeps front() below valid.
  if (arg.kind != GenericArgKind::Type || arg.type.size() != 1) return nullptr;
  return &arg.type.front();
}

}  // namespace zelk
