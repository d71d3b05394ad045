#include "errors/error.hpp"

#include <stdexcept>

namespace zelk {

void internal_error(const char* what) {
  throw std::logic_error(what);
}

}  // namespace zelk
