// Unity unit 2: the rest of the syntax tree parser of the C++ core, compiled by bridge/build.rs and by the
// CMake build (ZELK_UNITY_CHECK). Every .cpp under src/ is included by
// exactly one unit in bridge/units/ (CMake checks it); paths are relative
// to src/, the include directory.
#include "syntax/ast.cpp"
#include "syntax/fresh_names.cpp"
#include "syntax/parse_attr.cpp"
#include "syntax/parse_generics.cpp"
#include "syntax/parse_item.cpp"
#include "syntax/parse_stream.cpp"
