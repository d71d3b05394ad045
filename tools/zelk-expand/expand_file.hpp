// Expands every FromRequest, FromRequestParts, TypedPath and FromRef derive of
// a source file as rustc would: each item, at top level or inside inline
// `mod` blocks, is handed over without its `#[derive]` attributes, with the
// derive's name inside `#[derive(...)]` as the call site. With the checks of
// the crate's `checks` feature, a `#[debug_handler]` item gives its check
// items too (Macro::DebugHandler, the attribute's name as the call site). The scan also
// collects what a crate walk needs: the `mod name;` declarations to follow and
// the names of the file's types and modules.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "errors/error.hpp"
#include "lexer/rules.hpp"
#include "lib/frame.hpp"
#include "zelk-expand/source_file.hpp"

namespace zelk::expand_tool {

struct DeriveOutput {
  Macro macro = Macro::FromRef;
  Span call_site = 0;
  Expansion expansion;
  // The item's path within the file: enclosing inline modules, then its name
  // (empty when the item has none the scan could read).
  std::vector<std::string> path;
};

// An inline `mod name { ... }` around a declaration, with its `#[path]`.
struct InlineModule {
  std::string name;
  std::optional<std::string> path_attr;
};

// `mod name;`: a module whose body lives in another file.
struct ModDecl {
  std::vector<InlineModule> inside;  // enclosing inline modules, outermost first
  std::string name;
  std::optional<std::string> path_attr;  // `#[path = "..."]`
  Span first = 0;                        // the declaration without its attributes
  Span last = 0;
};

// A struct, enum, union or module of the file, by its path within the file.
struct NamedItem {
  std::vector<std::string> path;
  bool is_module = false;
};

struct FileExpansion {
  std::vector<DeriveOutput> derives;  // in source order
  std::vector<ModDecl> mod_decls;     // in source order
  std::vector<NamedItem> items;       // in source order
};

// Inline `mod` blocks deeper than this are not searched.
inline constexpr int kMaxModDepth = 64;

// Lexes the file by `edition`'s rules (filling its span table) and runs the
// derives in source order, at most `max_derives` of them, and with
// `handler_checks` the checks of each `#[debug_handler]` item among them.
// Fails only when the text does not lex.
Result<FileExpansion> expand_source(
    SourceFile& file, std::size_t max_derives = std::numeric_limits<std::size_t>::max(),
    Edition edition = Edition::Rust2021, bool handler_checks = false);

// The derives of `expand_source` alone.
Result<std::vector<DeriveOutput>> expand_file(
    SourceFile& file, std::size_t max_derives = std::numeric_limits<std::size_t>::max(),
    Edition edition = Edition::Rust2021);

}  // namespace zelk::expand_tool
