// Lexical rules that later passes reuse on text they check or decode:
// identifiers, keywords and string literal values. Kept apart from the lexer
// entry points so that their users need nothing but <string>.
#pragma once

#include <string>
#include <string_view>

#include "tokens/punctuation.hpp"  // is_punct_char

namespace zelk {

// The language editions whose lexical rules differ: 2018 changes nothing the
// lexer sees (its new keywords still lex as identifiers); 2021 reserves
// prefixes (`name"`, `name'`, `name#`, `'name#`) and brings C strings and raw
// lifetimes; 2024 reserves `#"..."#` and runs of two or more `#`.
enum class Edition : unsigned char { Rust2015, Rust2018, Rust2021, Rust2024 };

// Identifier rules (XID_Start/XID_Continue, `_`), for text that becomes an
// identifier. `r#name` forms are checked by the caller.
bool is_ident_start(char32_t c);
bool is_ident_continue(char32_t c);
bool is_valid_ident(std::string_view text);    // `name`, not a lone `_`
bool is_keyword(std::string_view text);        // strict and reserved keywords
bool can_be_raw_ident(std::string_view text);  // not `crate`, `self`, `super`, `Self`, `_`

// Value of a string literal token (`"..."` or `r#"..."#`), escapes decoded;
// false if the text is not such a literal (byte strings and suffixes too).
bool decode_string_literal(std::string_view source_text, std::string& value);

}  // namespace zelk
