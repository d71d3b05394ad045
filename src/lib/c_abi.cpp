// The C ABI entry: checks the caller's records, runs the derive, and hands
// the result back in malloc'd arrays. Nothing thrown gets past this file.
#include "lib/c_abi.h"

#include "lib/c_abi_fallback.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "debug_handler/debug_handler.hpp"
#include "errors/error.hpp"
#include "lib/compiler.hpp"
#include "lib/frame.hpp"
#include "lib/host_hints.hpp"
#include "lib/macros.hpp"
#include "quote/compile_error.hpp"
#include "tokens/function_ref.hpp"
#include "tokens/token.hpp"
#include "tokens/vec.hpp"

// The record layout the bridge declares (bridge/lib.rs checks the same
// numbers); zelk::Token keeps the same layout, so records cross in one copy
// each way.
static_assert(sizeof(zelk_token) == 24 && alignof(zelk_token) == 4, "zelk_token layout");
static_assert(offsetof(zelk_token, kind) == 0 && offsetof(zelk_token, delim) == 1 &&
                  offsetof(zelk_token, spacing) == 2 && offsetof(zelk_token, raw) == 3 &&
                  offsetof(zelk_token, span) == 4 && offsetof(zelk_token, close_span) == 8 &&
                  offsetof(zelk_token, text_offset) == 12 &&
                  offsetof(zelk_token, text_length) == 16 && offsetof(zelk_token, end) == 20,
              "zelk_token field offsets");
static_assert(std::is_trivially_copyable_v<zelk::Token> &&
                  sizeof(zelk::Token) == sizeof(zelk_token) &&
                  alignof(zelk::Token) == alignof(zelk_token) &&
                  offsetof(zelk::Token, kind) == offsetof(zelk_token, kind) &&
                  offsetof(zelk::Token, delim) == offsetof(zelk_token, delim) &&
                  offsetof(zelk::Token, spacing) == offsetof(zelk_token, spacing) &&
                  offsetof(zelk::Token, raw) == offsetof(zelk_token, raw) &&
                  offsetof(zelk::Token, span) == offsetof(zelk_token, span) &&
                  offsetof(zelk::Token, close_span) == offsetof(zelk_token, close_span) &&
                  offsetof(zelk::Token, text_offset) == offsetof(zelk_token, text_offset) &&
                  offsetof(zelk::Token, text_length) == offsetof(zelk_token, text_length) &&
                  offsetof(zelk::Token, end) == offsetof(zelk_token, end),
              "zelk::Token and zelk_token share one layout");
static_assert(static_cast<int>(zelk::TokenKind::Group) + 1 == ZELK_KIND_INPUT,
              "record kinds of lib/c_abi.h");

namespace zelk {
namespace {

constexpr const char* kInternal = "internal error in zelk_macros: ";

constexpr std::size_t kWholeInput = SIZE_MAX;

// A stack of group ends: the usual nesting fits the array, deeper nesting
// goes on in the vector, out of line so that the check's loop stays small.
struct OpenGroups {
  static constexpr size_t kShallow = 32;
  size_t depth = 0;
  uint32_t shallow[kShallow];
  Vec<uint32_t> deep;

  void push(uint32_t end) {
    if (depth < kShallow) {
      shallow[depth++] = end;
    } else {
      push_deep(end);
    }
  }
  // Drops the innermost group; returns the end of the one now innermost, or
  // `outer` when none is open.
  uint32_t pop(uint32_t outer) {
    if (depth > kShallow) return pop_deep();
    --depth;
    return depth == 0 ? outer : shallow[depth - 1];
  }
  ZELK_NOINLINE void push_deep(uint32_t end) {
    deep.push_back(end);
    ++depth;
  }
  ZELK_NOINLINE uint32_t pop_deep() {
    deep.pop_back();
    --depth;
    return depth > kShallow ? deep.back() : shallow[kShallow - 1];
  }
};

// The input's copy and the input record of each span handle, kept from
// call to call on a thread so that a call allocates little but its output;
// storage beyond an ordinary item's is released again after the call.
struct AbiScratch {
  TokenBuffer input;
  InputSpanTable by_span;
};
thread_local AbiScratch abi_scratch;
constexpr std::size_t kKeptTokens = 4096;
constexpr std::size_t kKeptText = 64 * 1024;

void trim_abi_scratch(AbiScratch& s) noexcept {
  if (s.input.tokens.capacity() > kKeptTokens) TokenArray().swap(s.input.tokens);
  if (s.input.text.capacity() > kKeptText) TokenText().swap(s.input.text);
  if (s.by_span.entries.capacity() > 3 * kKeptTokens) Vec<uint32_t>().swap(s.by_span.entries);
}

// Every record must be something the core can read without further checks:
// kinds and delimiters in range, text inside the arena, and group ends
// nested inside their parent and inside the array. Returns the first fault
// (nullptr when the input is well formed, and `out` then holds the records,
// `spans` its leaves by span handle) and sets `at` to the index of the token
// it is in, or kWholeInput.
const char* convert_records(const zelk_token* tokens, size_t count, size_t text_length,
                            TokenArray& out, InputSpanTable& spans, size_t& at) {
  at = kWholeInput;
  if (count >= UINT32_MAX || text_length >= UINT32_MAX) return "input too large";
  if (count > 0 && tokens == nullptr) return "null token array";
  spans.begin(static_cast<uint32_t>(count));
  // Ends of the groups open at the current position, innermost last.
  OpenGroups open;
  uint32_t limit = static_cast<uint32_t>(count);  // end of the innermost open group
  for (size_t i = 0; i < count; ++i) {
    at = i;
    while (limit == i && open.depth > 0) limit = open.pop(static_cast<uint32_t>(count));
    const zelk_token& t = tokens[i];
    if (static_cast<uint64_t>(t.text_offset) + t.text_length > text_length) {
      return "text out of range";
    }
    // A leaf's is unread but for the core's own mark (kTemplateName), which
    // the host's records must not carry.
    if (t.delim > 3) return "bad delimiter";
    switch (t.kind) {
      case 0:
        if (t.text_length == 0) return "empty identifier";
        if (t.raw > 1) return "bad raw flag";
        break;
      case 1:
        if (t.text_length != 1) return "bad punctuation";
        if (t.spacing > 1) return "bad spacing";
        break;
      case 2:
        if (t.text_length == 0) return "empty literal";
        break;
      case 3:
        if (t.end <= i || t.end > limit) return "group end out of place";
        open.push(t.end);
        limit = t.end;
        break;
      default:
        return "bad kind";
    }
    if (t.kind != 3) {
      if (t.end != i + 1) return "bad end";
      spans.note(t.span, t.text_length, static_cast<uint32_t>(i));
    }
  }
  at = kWholeInput;
  // The records are copied as they stand: zelk::Token has their layout.
  const auto* first = reinterpret_cast<const Token*>(tokens);
  out.assign(first, first + count);
  return nullptr;
}

// `before` `n` `after`, for the messages that name a number.
std::string numbered(const char* before, size_t n, const char* after) {
  std::string out = before;
  out += std::to_string(n);
  out += after;
  return out;
}

// Last resort when not even the error tokens can be allocated by the usual
// means: `::core::compile_error! { "internal error in zelk_macros" }` at span
// handle 0, in static storage that zelk_output_free recognises; with the
// hints add_host_hints writes (numbers, tree counts, the name table).
constexpr char kFallbackText[] = "::core::compile_error!\"internal error in zelk_macros\"";
constexpr uint32_t kLiteralOffset = 22;
constexpr uint32_t kLiteralLength = sizeof(kFallbackText) - 1 - kLiteralOffset;
const zelk_token kFallbackTokens[] = {
    {1, 0, 1, 0, 0, 0, 0, 1, 1},
    {1, 0, 0, 0, 0, 1, 1, 1, 2},
    {0, 0, 0, 0, 0, 0, 2, 4, 3},
    {1, 0, 1, 0, 0, 0, 6, 1, 4},
    {1, 0, 0, 0, 0, 1, 7, 1, 5},
    {0, 0, 0, 0, 0, 1, 8, 13, 6},
    {1, 0, 0, 0, 0, 2, 21, 1, 7},
    {3, 1, 0, 0, 0, 1, 22, 0, 9},
    {2, 0, 0, 0, 0, 0, kLiteralOffset, kLiteralLength, 9},
    // The name table: the identifiers of records 2 and 5, the punctuation of
    // records 0, 1 and 6.
    {0, 0, 0, 0, 0, 0, 2, 4, 10},
    {0, 0, 0, 0, 0, 1, 8, 13, 11},
    {1, 0, 1, 0, 0, 0, 0, 1, 12},
    {1, 0, 0, 0, 0, 1, 1, 1, 13},
    {1, 0, 0, 0, 0, 2, 21, 1, 14},
};
constexpr uint32_t kFallbackIdentNames = 2;
constexpr uint32_t kFallbackPunctNames = 3;
constexpr uint32_t kFallbackTopLevel = 8;

}  // namespace

void fill_fallback(zelk_output* out) noexcept {
  out->tokens = const_cast<zelk_token*>(kFallbackTokens);
  out->token_count = sizeof(kFallbackTokens) / sizeof(kFallbackTokens[0]) - kFallbackIdentNames -
                     kFallbackPunctNames;
  out->top_level = kFallbackTopLevel;
  out->ident_names = kFallbackIdentNames;
  out->punct_names = kFallbackPunctNames;
  out->text = const_cast<char*>(kFallbackText);
  out->text_length = sizeof(kFallbackText) - 1;
  out->ok = 0;
}

namespace {

// Hands the records and the text over (their storage is malloc'd, as the
// output's must be). With `input` (and its span table), output leaves that
// repeat an input leaf become references the host clones; the hints for the
// host go in either way (add_host_hints, which throws when memory runs out:
// `out` is then untouched).
void fill(zelk_output* out, TokenBuffer& buf, bool ok, const TokenBuffer* input = nullptr,
          const InputSpanTable* by_span = nullptr) {
  const HostHints hints = add_host_hints(buf, input, by_span);
  out->token_count = buf.tokens.size() - hints.ident_names - hints.punct_names;
  out->top_level = hints.top_level;
  out->ident_names = hints.ident_names;
  out->punct_names = hints.punct_names;
  out->text_length = buf.text.size();
  out->tokens = reinterpret_cast<zelk_token*>(buf.tokens.release());
  out->text = buf.text.release();
  out->ok = ok ? 1 : 0;
}

void fill_error(zelk_output* out, const std::string& what, Span call_site) noexcept {
  try {
    TokenBuffer errors = to_compile_errors(Error::at(call_site, kInternal + what));
    fill(out, errors, false);
    return;
  } catch (...) {
  }
  fill_fallback(out);
}

bool is_derive(uint32_t index) {
  return index < kMacros.size() && kMacros[index].kind == MacroKind::Derive;
}

}  // namespace
}  // namespace zelk

extern "C" size_t zelk_macro_count(void) noexcept {
  return zelk::kMacros.size();
}

extern "C" int zelk_macro_kind(size_t index) noexcept {
  if (index >= zelk::kMacros.size()) return -1;
  return zelk::kMacros[index].kind == zelk::MacroKind::Derive ? 0 : 1;
}

extern "C" const char* zelk_macro_name(size_t index, size_t* length) noexcept {
  if (index >= zelk::kMacros.size()) {
    if (length != nullptr) *length = 0;
    return nullptr;
  }
  if (length != nullptr) *length = zelk::kMacros[index].name.size();
  return zelk::kMacros[index].name.data();
}

namespace zelk {
namespace {

// The body every expansion entry shares: checks and copies the host's
// records, runs `run` on them, and fills `out` (an internal error as compile
// errors when anything fails). `copies`: output leaves that repeat an input
// leaf become references the host clones.
int run_entry(const zelk_token* tokens, size_t token_count, const char* text, size_t text_length,
              uint32_t call_site, zelk_output* out, bool copies, const char* empty_output,
              FunctionRef<Expansion(const TokenBuffer&)> run) noexcept {
  try {
    if (text_length > 0 && text == nullptr) {
      fill_error(out, "malformed token input (null text)", call_site);
      return out->ok;
    }
    size_t at = kWholeInput;
    AbiScratch& sc = abi_scratch;
    trim_abi_scratch(sc);
    TokenBuffer& input = sc.input;
    if (const char* problem =
            convert_records(tokens, token_count, text_length, input.tokens, sc.by_span, at)) {
      std::string what = at == kWholeInput ? std::string("malformed token input (")
                                           : numbered("malformed token input (token ", at, ": ");
      what += problem;
      what += ')';
      fill_error(out, what, call_site);
      return out->ok;
    }
    input.text.assign(text_length > 0 ? text : "", text_length);
    Expansion result = run(input);
    if (!result.ok && result.tokens.tokens.empty()) {
      fill_error(out, empty_output, call_site);
      return out->ok;
    }
    fill(out, result.tokens, result.ok, copies ? &input : nullptr, &sc.by_span);
    trim_abi_scratch(sc);
  } catch (const std::exception& e) {
    fill_error(out, e.what(), call_site);
  } catch (...) {
    fill_error(out, "unknown exception", call_site);
  }
  return out->ok;
}

}  // namespace
}  // namespace zelk

extern "C" int zelk_expand(uint32_t macro_index, const zelk_token* tokens, size_t token_count,
                           const char* text, size_t text_length, uint32_t call_site,
                           zelk_output* out) noexcept {
  using namespace zelk;
  if (out == nullptr) return 0;
  if (!is_derive(macro_index)) {
    fill_error(out, numbered("macro ", macro_index, " is not a derive"), call_site);
    return out->ok;
  }
  return run_entry(tokens, token_count, text, text_length, call_site, out, true,
                   "the derive produced no output", [&](const TokenBuffer& input) {
                     return expand_with(static_cast<Macro>(macro_index), input, call_site);
                   });
}

extern "C" int zelk_debug_handler_checks(const zelk_token* tokens, size_t token_count,
                                         const char* text, size_t text_length, uint32_t call_site,
                                         zelk_output* out) noexcept {
  using namespace zelk;
  if (out == nullptr) return 0;
  return run_entry(
      tokens, token_count, text, text_length, call_site, out, false,
      "the checks produced no output", [&](const TokenBuffer& input) {
        return run_guarded(
            [&]() -> Result<TokenBuffer> { return debug_handler::expand(input, call_site); },
            call_site);
      });
}

extern "C" void zelk_output_free(zelk_output* out) noexcept {
  if (out == nullptr) return;
  if (out->tokens != zelk::kFallbackTokens) std::free(out->tokens);
  if (out->text != zelk::kFallbackText) std::free(out->text);
  out->tokens = nullptr;
  out->token_count = 0;
  out->text = nullptr;
  out->text_length = 0;
  out->ok = 0;
  out->top_level = 0;
  out->ident_names = 0;
  out->punct_names = 0;
}

extern "C" int zelk_text_append(zelk_text* text, const char* bytes, size_t length) noexcept {
  if (text == nullptr) return 0;
  if (length > 0 && bytes == nullptr) {
    text->failed = 1;
    return 0;
  }
  if (text->capacity - text->size < length) {
    // The growth and overflow rules of the core's own arrays, from room for
    // an ordinary item's text.
    try {
      size_t capacity = zelk::vec_detail::grown_capacity(text->capacity, text->size, length, 1);
      if (capacity < 1024) capacity = 1024;
      text->data = static_cast<char*>(zelk::vec_detail::reallocate(text->data, capacity, 1));
      text->capacity = capacity;
    } catch (...) {
      text->failed = 1;
      return 0;
    }
  }
  if (length > 0) std::memcpy(text->data + text->size, bytes, length);
  text->size += length;
  return 1;
}

extern "C" void zelk_text_free(zelk_text* text) noexcept {
  if (text == nullptr) return;
  std::free(text->data);
  text->data = nullptr;
  text->size = 0;
  text->capacity = 0;
  text->failed = 0;
}
