// cargo-zelk-expand, as the CMake build makes it: `cargo zelk-expand` when
// it is on the PATH.
#include "zelk-expand/entry.hpp"

int main(int argc, char** argv) {
  return zelk_expand_main(argc, argv, 1);
}
