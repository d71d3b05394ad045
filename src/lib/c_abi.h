/* The C ABI between the Rust bridge and the core: one call per derive.
 *
 * Tokens travel as the core's flat layout: records in preorder, a group
 * followed by its contents and carrying the index just past them. Text
 * (identifier names without `r#`, punctuation characters, literal source
 * text) lives in one byte arena and is UTF-8. Spans are handles into the
 * caller's span table; handle 0 must be valid (the bridge maps it to the call
 * site), and the core only copies handles from input to output.
 *
 * Well-formed records (the core checks the input against these rules; its
 * output keeps them by construction, which its tests and fuzz targets check,
 * and the bridge relies on that: a broken rule would make it panic, which it
 * catches and reports as an internal error):
 *   - kind, delim, spacing and raw are within the ranges below;
 *   - text_offset + text_length lies inside the arena; an identifier or a
 *     literal has text, a punctuation record exactly one character;
 *   - a group's end lies past the group and not past its parent's end (or
 *     the array's); every other record's end is its index + 1;
 *   - an output record of kind ZELK_KIND_INPUT names an input record that is
 *     not a group;
 *   - output identifiers are valid identifiers (raw ones not `_`, `crate`,
 *     `self`, `super` or `Self`), punctuation characters are Rust's, span
 *     handles are the input's or the call site's.
 *   Input close_span is the closing delimiter's span. In the output it
 *   holds hints for the host (the bridge gives a rebuilt group the single
 *   span `span`: the host cannot set the two apart): a group's is the number
 *   of trees directly inside it; an identifier's is its number among the
 *   identifiers (one per name and rawness), a punctuation record's its
 *   number among the punctuation (one per character and spacing), each
 *   counted up from 0 in the order of first appearance. The name table,
 *   the records after the token_count ones, holds a copy of the first
 *   record of each identifier number, in order, then of each punctuation
 *   number: the host makes each of those once and clones it after that.
 *
 * Memory: the input belongs to the caller; the output is allocated by the core
 * and must be released with zelk_output_free. */
#ifndef ZELK_C_ABI_H
#define ZELK_C_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ZELK_NOEXCEPT noexcept
extern "C" {
#else
#define ZELK_NOEXCEPT
#endif

typedef struct zelk_token {
  uint8_t kind;    /* 0 ident, 1 punct, 2 literal, 3 group; output also ZELK_KIND_INPUT */
  uint8_t delim;   /* groups: 0 ( ), 1 { }, 2 [ ], 3 invisible */
  uint8_t spacing; /* puncts: 0 alone, 1 joint */
  uint8_t raw;     /* idents: 1 for r#name */
  uint32_t span;
  uint32_t close_span;
  uint32_t text_offset;
  uint32_t text_length;
  uint32_t end;
} zelk_token;

typedef struct zelk_output {
  zelk_token* tokens;
  size_t token_count;
  char* text;
  size_t text_length;
  int ok;               /* 1: the derive succeeded; 0: the tokens are compile errors */
  uint32_t top_level;   /* trees at the top level of the records */
  uint32_t ident_names; /* identifier records of the name table */
  uint32_t punct_names; /* punctuation records of the name table, after those */
} zelk_output;

/* An output record of kind ZELK_KIND_INPUT stands for input record number
 * `text_offset`, an identifier, punctuation or literal that the output copies
 * exactly (same kind, text, rawness or spacing, and span): the host clones
 * its own token, which keeps what only the host knows about it (hygiene,
 * `$crate`). Its text is empty; its other fields are the token's own. The
 * input never holds this kind. */
enum { ZELK_KIND_INPUT = 4 };

/* The macro table, in the order the host publishes it: FromRequest,
 * FromRequestParts, debug_handler, debug_middleware, TypedPath, FromRef.
 * Names are UTF-8, not NUL-terminated; an index past the table gives kind -1
 * and a null name. */
size_t zelk_macro_count(void) ZELK_NOEXCEPT;
int zelk_macro_kind(size_t index) ZELK_NOEXCEPT; /* 0 derive, 1 attribute */
const char* zelk_macro_name(size_t index, size_t* length) ZELK_NOEXCEPT;

/* Runs derive number `macro_index` of the table on the item. Always fills
 * `out`; returns `out->ok`. Malformed input records, an index that is not a
 * derive, or an internal failure become a compile error at `call_site`
 * (internal errors hold no input copies). */
int zelk_expand(uint32_t macro_index, const zelk_token* tokens, size_t token_count,
                const char* text, size_t text_length, uint32_t call_site,
                zelk_output* out) ZELK_NOEXCEPT;

/* The checks of `#[debug_handler]` (the crate's `checks` feature). The first
 * record is a parenthesized group holding the attribute's arguments, the
 * records after it are the item. Fills `out` with plain token records: the
 * check items the host writes after the unchanged item (ok 1), or compile
 * errors (ok 0); returns `out->ok`. Malformed input records or an internal
 * failure become a compile error at `call_site`. */
int zelk_debug_handler_checks(const zelk_token* tokens, size_t token_count, const char* text,
                              size_t text_length, uint32_t call_site,
                              zelk_output* out) ZELK_NOEXCEPT;

void zelk_output_free(zelk_output* out) ZELK_NOEXCEPT;

/* A growable byte arena in which the host gathers the input's text before a
 * call: the host appends each leaf's text as it walks its input, and the
 * copying is the core's. Starts zeroed; `data` holds `size` bytes (null
 * while empty); freed with zelk_text_free. */
typedef struct zelk_text {
  char* data;
  size_t size;
  size_t capacity;
  int failed; /* 1 once an append ran out of memory */
} zelk_text;

/* Appends `length` bytes; when memory runs out, sets `failed` and returns 0,
 * the bytes unchanged, else returns 1. */
int zelk_text_append(zelk_text* text, const char* bytes, size_t length) ZELK_NOEXCEPT;

void zelk_text_free(zelk_text* text) ZELK_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
