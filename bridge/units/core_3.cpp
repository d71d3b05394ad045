// Unity unit 3: the C ABI, attribute parsing, FromRef of the C++ core, compiled by bridge/build.rs and by the
// CMake build (ZELK_UNITY_CHECK). Every .cpp under src/ is included by
// exactly one unit in bridge/units/ (CMake checks it); paths are relative
// to src/, the include directory.
#include "attr_parsing/attr_parsing.cpp"
#include "from_ref/from_ref.cpp"
#include "lib/c_abi.cpp"
#include "lib/frame.cpp"
#include "lib/infer_state_types.cpp"
#include "lib/output_plan.cpp"
