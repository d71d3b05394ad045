/*
 * Untyped malloc storage shared by the arrays of all element types, with sizes checked for
 * overflow before bytes are computed.
 */
#include "tokens/vec.hpp"

#include <cstdint>
#include <cstdlib>

namespace zelk::vec_detail {

void* allocate(std::size_t count, std::size_t size) {
  if (count > SIZE_MAX / size) throw std::bad_alloc();
  void* const p = std::malloc(count * size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* reallocate(void* p, std::size_t count, std::size_t size) {
  if (count > SIZE_MAX / size) throw std::bad_alloc();
  void* const grown = std::realloc(p, count * size);
  // A failed realloc leaves `p` allocated, so the array still owns its old elements.
  if (grown == nullptr) throw std::bad_alloc();
  return grown;
}

void release(void* p) noexcept {
  std::free(p);
}

std::size_t grown_capacity(std::size_t capacity, std::size_t used, std::size_t more,
                           std::size_t size) {
  if (more > SIZE_MAX / size - used) throw std::bad_alloc();
  const std::size_t needed = used + more;
  // Doubling, from room for four: most of the core's lists hold a few nodes.
  std::size_t n = capacity < 4 ? 4 : capacity > SIZE_MAX / size / 2 ? needed : capacity * 2;
  // With capacity 4, 4 used and 10 more, doubling gives 8, so the needed 14 wins.
  return n < needed ? needed : n;
}

}  // namespace zelk::vec_detail
