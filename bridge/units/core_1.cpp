// Unity unit 1 of the C++ core: the platform: errors, lexer, tokens, syntax tree.
// Compiled by bridge/build.rs and, with ZELK_UNITY_CHECK, by CMake. Every
// .cpp under src/ is included by exactly one unit of bridge/units/ (CMake
// checks it), by its path under src/, the include directory.
#include "errors/error.cpp"
#include "lexer/lexer.cpp"
#include "lexer/literal_decoding.cpp"
#include "lexer/unicode_tables.cpp"
#include "syntax/ast.cpp"
#include "syntax/fresh_names.cpp"
#include "syntax/parse_attr.cpp"
#include "syntax/parse_generics.cpp"
#include "syntax/parse_item.cpp"
#include "syntax/parse_path.cpp"
#include "syntax/parse_stream.cpp"
#include "syntax/parse_type.cpp"
#include "tokens/token.cpp"
