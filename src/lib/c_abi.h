/* The C ABI between the Rust bridge and the core: one call per derive.
 *
 * Tokens travel as the core's flat layout: records in preorder, a group
 * followed by its contents and carrying the index just past them. Text
 * (identifier names, punctuation characters, literal source text) lives in
 * one byte arena. Spans are indices into the caller's span table.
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
  uint8_t kind;    /* 0 ident, 1 punct, 2 literal, 3 group */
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
  int ok; /* 1: the derive succeeded; 0: the tokens are compile errors */
} zelk_output;

/* Runs derive number `macro_index` (0 FromRequest, 1 FromRequestParts,
 * 4 TypedPath, 5 FromRef) on the item. Always fills `out` with tokens; returns
 * `out->ok`. Malformed input records or an internal failure become a compile
 * error at `call_site`. */
int zelk_expand(uint32_t macro_index, const zelk_token* tokens, size_t token_count,
                const char* text, size_t text_length, uint32_t call_site,
                zelk_output* out) ZELK_NOEXCEPT;

void zelk_output_free(zelk_output* out) ZELK_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
