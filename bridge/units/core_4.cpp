// Unity unit 4: FromRequest(Parts), TypedPath of the C++ core, compiled by bridge/build.rs and by the
// CMake build (ZELK_UNITY_CHECK). Every .cpp under src/ is included by
// exactly one unit in bridge/units/ (CMake checks it); paths are relative
// to src/, the include directory.
#include "from_request/attr/from_request_container_attrs.cpp"
#include "from_request/attr/from_request_field_attrs.cpp"
#include "from_request/extract_fields.cpp"
#include "from_request/from_request.cpp"
#include "from_request/generated_names.cpp"
#include "from_request/generics_check.cpp"
#include "from_request/impl_enum_by_extracting_all_at_once.cpp"
#include "from_request/impl_struct_by_extracting_all_at_once.cpp"
#include "from_request/impl_struct_by_extracting_each_field.cpp"
#include "from_request/impl_writer.cpp"
#include "from_request/state.cpp"
#include "from_request/trait.cpp"
#include "typed_path/attrs.cpp"
#include "typed_path/expand_fields.cpp"
#include "typed_path/generated_names.cpp"
#include "typed_path/impls.cpp"
#include "typed_path/path_template.cpp"
#include "typed_path/rejection.cpp"
#include "typed_path/typed_path.cpp"
