// Unity unit 1: lexer, tokens, errors, builder, type parser of the C++ core, compiled by bridge/build.rs and by the
// CMake build (ZELK_UNITY_CHECK). Every .cpp under src/ is included by
// exactly one unit in bridge/units/ (CMake checks it); paths are relative
// to src/, the include directory.
#include "errors/error.cpp"
#include "lexer/lexer.cpp"
#include "lexer/unicode_tables.cpp"
#include "quote/builder.cpp"
#include "quote/compile_error.cpp"
#include "quote/template_cache.cpp"
#include "tokens/token.cpp"
#include "syntax/parse_type.cpp"
