// Raw bytes as C ABI input records.
//
// Input: [0] bits 0-1 pick the derive, bits 2-7 the call-site handle;
// [1..2] the record count (u16, little endian), then that many 28-byte
// records (as many as fit), then the text arena.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "abi_records.hpp"
#include "checks.hpp"
#include "derive_entry.hpp"
#include "lib/c_abi.h"
#include "zelk-expand/token_text.hpp"

namespace zelk::fuzz {
namespace {

// Every copy of an input leaf names a leaf of the input, at that leaf's span.
void check_input_copies(const zelk_output& out, const std::vector<zelk_token>& records) {
  for (std::size_t k = 0; k < out.token_count; ++k) {
    const zelk_token& r = out.tokens[k];
    if (r.kind != ZELK_KIND_INPUT) continue;
    if (r.text_offset >= records.size()) fail("an output copies a token the input lacks");
    const zelk_token& from = records[r.text_offset];
    if (from.kind > 2) fail("an output copies an input group or a record of no kind");
    if (from.span != r.span) fail("an output copy is not at its input token's span");
  }
}

// Whether the records describe a token tree the core can read: what the C ABI
// promises to accept (anything else must come back as a compile error).
bool well_formed(const std::vector<zelk_token>& records, std::size_t text_length) {
  std::vector<std::uint32_t> open;
  const std::size_t n = records.size();
  for (std::size_t i = 0; i < n; ++i) {
    while (!open.empty() && open.back() == i) open.pop_back();
    const zelk_token& t = records[i];
    if (std::uint64_t{t.text_offset} + t.text_length > text_length) return false;
    if (t.delim > 3) return false;  // a leaf's too: the core keeps a mark of its own there
    const std::uint64_t limit = open.empty() ? n : open.back();
    switch (t.kind) {
      case 0:
        if (t.text_length == 0 || t.raw > 1) return false;
        break;
      case 1:
        if (t.text_length != 1 || t.spacing > 1) return false;
        break;
      case 2:
        if (t.text_length == 0) return false;
        break;
      case 3:
        if (t.end <= i || t.end > limit) return false;
        open.push_back(t.end);
        continue;
      default:
        return false;
    }
    if (t.end != i + 1) return false;
  }
  return true;
}

}  // namespace
}  // namespace zelk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelk;
  using namespace zelk::fuzz;
  if (size < 3) return 0;
  const Macro m = kDerives[data[0] & 3u];
  const Span call_site = data[0] >> 2;
  std::size_t count = std::size_t{data[1]} | std::size_t{data[2]} << 8;
  std::size_t at = 3;
  if (count > (size - at) / sizeof(zelk_token)) count = (size - at) / sizeof(zelk_token);
  std::vector<zelk_token> records(count);
  if (count > 0) std::memcpy(records.data(), data + at, count * sizeof(zelk_token));
  at += count * sizeof(zelk_token);
  const std::string text(reinterpret_cast<const char*>(data) + at, size - at);

  zelk_output out{};
  const int ok = zelk_expand(static_cast<std::uint32_t>(m), records.data(), records.size(),
                             text.data(), text.size(), call_site, &out);
  if (ok != out.ok || (ok != 0 && ok != 1)) fail("zelk_expand's return value differs from out->ok");
  if ((out.token_count > 0 && out.tokens == nullptr) ||
      (out.text_length > 0 && out.text == nullptr)) {
    fail("zelk_expand returned a count without an array");
  }
  check_input_copies(out, records);
  if (std::string bad = bad_host_hint(out); !bad.empty()) fail(bad);
  const TokenBuffer got = from_output(out, records, text);
  zelk_output_free(&out);
  if (out.tokens != nullptr || out.token_count != 0 || out.text != nullptr) {
    fail("zelk_output_free left the output filled");
  }

  const bool valid = well_formed(records, text.size());
  TokenBuffer input;
  if (valid) {
    for (const zelk_token& r : records) input.tokens.push_back(from_record(r));
    input.text = text;
  }
  // Texts the host could have made: then the output's texts must be valid too.
  const bool valid_texts = valid && malformation(input, true).empty();
  if (std::string bad = malformation(got, valid_texts); !bad.empty()) {
    fail("the output is malformed: " + bad, to_string(got));
  }
  std::vector<Span> known;
  for (const zelk_token& r : records) {
    known.push_back(r.span);
    known.push_back(r.close_span);
  }
  std::sort(known.begin(), known.end());
  if (std::string bad = foreign_span(got, known, call_site); !bad.empty()) {
    fail("the output: " + bad, to_string(got));
  }
  if (!ok && !only_compile_errors(got)) fail("a failure with more than compile errors");
  if (!valid) {
    if (ok) fail("malformed records expanded", to_string(got));
    return 0;
  }
  if (valid_texts) {
    Expansion direct = run_derive(m, input, call_site);
    to_host_view(direct.tokens);
    if ((ok == 1) != direct.ok || !identical(got, direct.tokens)) {
      fail("the C ABI and the direct call disagree",
           "direct: " + to_string(direct.tokens) + "\nabi:    " + to_string(got));
    }
    // Where printing keeps the input as it is, it must keep the output too.
    if (ok && round_trip_difference(input, to_string(input)).empty()) {
      if (std::string diff = round_trip_difference(got, to_string(got)); !diff.empty()) {
        fail("the output, printed, lexes differently: " + diff, to_string(got));
      }
    }
  }
  return 0;
}
