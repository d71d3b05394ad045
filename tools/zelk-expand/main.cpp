// zelk-expand, as the CMake build makes it.
#include "zelk-expand/entry.hpp"

int main(int argc, char** argv) {
  return zelk_expand_main(argc, argv, 0);
}
