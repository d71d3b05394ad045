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

void release(void* p) noexcept {
  std::free(p);
}

std::size_t grown_capacity(std::size_t capacity, std::size_t needed, std::size_t size) {
  // Doubling, from room for four: most of the core's lists hold a few nodes.
  std::size_t n = capacity < 4 ? 4 : capacity * 2;
  if (n < needed) n = needed;
  if (n > SIZE_MAX / size) throw std::bad_alloc();
  return n;
}

}  // namespace zelk::vec_detail
