// Source text through the lexer, the four derives and the checks of
// `#[debug_handler]`.
//
// Input: a 12-byte header, then Rust source text. The header shapes the
// lexed tokens the way macro fragments do before the derives see them:
//   [0]      bits 0-1: how many invisible groups to wrap (0-3); bit 2:
//            make one path start with `$crate`; bit 5: run the derive
//            chosen by bits 3-4 through the C ABI too and compare (the
//            checks as well); bits 6-7: the edition the source is lexed
//            (and read back) by: 2021, 2015, 2018, 2024
//   [1..9]   per invisible group: the first token (u16, little endian,
//            modulo the token count + 1) and how many sibling trees it holds
//   [10..11] which path starts with `$crate` (u16, modulo their count);
//            bit 7 of [11]: the checks take the first tree, when it is a
//            group, as the attribute's arguments (else none)
// Missing header bytes read as zero.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "abi_records.hpp"
#include "checks.hpp"
#include "derive_entry.hpp"
#include "lexer/lexer.hpp"
#include "lib/c_abi.h"
#include "zelk-expand/pretty.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk::fuzz {
namespace {

constexpr std::size_t kHeader = 12;
constexpr Span kCallSite = 0;

std::uint32_t u16_at(const std::uint8_t* h, std::size_t i) {
  return std::uint32_t{h[i]} | std::uint32_t{h[i + 1]} << 8;
}

// `in` with the `count` sibling trees starting at record `start` wrapped in
// a new invisible group (empty when `count` is 0). Iterative: inputs nest
// thousands deep.
TokenBuffer wrap_invisible(const TokenBuffer& in, std::uint32_t start, std::uint32_t count,
                           Span span) {
  const std::uint32_t n = in.size();
  std::uint32_t parent_end = n;
  for (std::uint32_t i = 0; i < start; ++i) {
    const Token& t = in.tokens[i];
    if (t.kind == TokenKind::Group && t.end > start && t.end < parent_end) parent_end = t.end;
  }
  std::uint32_t stop = start;
  for (std::uint32_t c = 0; c < count && stop < parent_end; ++c) stop = in.tokens[stop].end;

  TokenBuffer out;
  out.text = in.text;
  out.tokens.reserve(n + 1);
  struct Open {
    std::uint32_t old_end;
    std::uint32_t index;
  };
  std::vector<Open> open;
  auto close_until = [&](std::uint32_t i) {
    while (!open.empty() && open.back().old_end == i) {
      out.tokens[open.back().index].end = out.size();
      open.pop_back();
    }
  };
  for (std::uint32_t i = 0; i <= n; ++i) {
    close_until(i);
    if (i == start) {
      open.push_back({stop, out.size()});
      out.tokens.push_back(
          {TokenKind::Group, Delimiter::None, Spacing::Alone, 0, span, span + 1, 0, 0, 0});
      close_until(i);
    }
    if (i == n) break;
    const Token& t = in.tokens[i];
    if (t.kind == TokenKind::Group) open.push_back({t.end, out.size()});
    out.tokens.push_back(t);
    out.tokens.back().end = out.size();
  }
  return out;
}

bool is_punct(const TokenBuffer& b, std::uint32_t i, char c) {
  return i < b.size() && b.tokens[i].kind == TokenKind::Punct && b.text_of(i).size() == 1 &&
         b.text_of(i)[0] == c;
}

// `$crate` stands only where a path starts: an identifier followed by `::`
// that does not follow `::`, `.` or a lifetime's `'`.
void make_crate(TokenBuffer& b, std::uint32_t choice) {
  std::vector<std::uint32_t> starts;
  for (std::uint32_t i = 0; i < b.size(); ++i) {
    if (b.tokens[i].kind != TokenKind::Ident || !is_punct(b, i + 1, ':') ||
        b.tokens[i + 1].spacing != Spacing::Joint || !is_punct(b, i + 2, ':')) {
      continue;
    }
    if (i > 0 && (is_punct(b, i - 1, ':') || is_punct(b, i - 1, '.') || is_punct(b, i - 1, '\''))) {
      continue;
    }
    starts.push_back(i);
  }
  if (starts.empty()) return;
  Token& t = b.tokens[starts[choice % starts.size()]];
  t.raw = 0;
  t.text_offset = static_cast<std::uint32_t>(b.text.size());
  t.text_length = 6;
  b.text.append(std::string_view("$crate"));
}

void check_abi_agrees(Macro m, const TokenBuffer& input, const Expansion& direct) {
  const std::vector<zelk_token> records = to_records(input);
  zelk_output out{};
  const int ok = zelk_expand(static_cast<std::uint32_t>(m), records.data(), records.size(),
                             input.text.data(), input.text.size(), kCallSite, &out);
  if (ok != out.ok) fail("zelk_expand's return value differs from out->ok");
  if (std::string bad = bad_host_hint(out); !bad.empty()) fail(bad);
  const TokenBuffer got = from_output(out, records, input.text);
  zelk_output_free(&out);
  TokenBuffer want = direct.tokens;
  to_host_view(want);
  if ((ok == 1) != direct.ok || !identical(got, want)) {
    fail(std::string(derive_name(m)) + ": the C ABI and the direct call disagree",
         "direct: " + to_string(direct.tokens) + "\nabi:    " + to_string(got));
  }
}

// The arguments as the host gives them, a parenthesis group, then the item.
// With `first_as_args`, a leading group of `in` holds the arguments.
TokenBuffer handler_input(const TokenBuffer& in, bool first_as_args) {
  TokenBuffer out;
  out.text = in.text;
  std::uint32_t item = 0;
  const bool args = first_as_args && in.size() > 0 && in.tokens[0].kind == TokenKind::Group;
  const Span span = args ? in.tokens[0].span : kCallSite;
  const std::uint32_t group = out.open_group(Delimiter::Parenthesis, span);
  if (args) {
    item = in.tokens[0].end;
    out.append_range(in, 1, item);
  }
  out.close_group(group, args ? in.tokens[0].close_span : kCallSite);
  out.append_range(in, item, in.size());
  return out;
}

void check_handler_abi_agrees(const TokenBuffer& input, const Expansion& direct) {
  const std::vector<zelk_token> records = to_records(input);
  zelk_output out{};
  const int ok = zelk_debug_handler_checks(records.data(), records.size(), input.text.data(),
                                           input.text.size(), kCallSite, &out);
  if (ok != out.ok) fail("zelk_debug_handler_checks's return value differs from out->ok");
  if (std::string bad = bad_host_hint(out); !bad.empty()) fail(bad);
  const TokenBuffer got = from_output(out, records, input.text);
  zelk_output_free(&out);
  TokenBuffer want = direct.tokens;
  to_host_view(want);
  if ((ok == 1) != direct.ok || !identical(got, want)) {
    fail("debug_handler checks: the C ABI and the direct call disagree",
         "direct: " + to_string(direct.tokens) + "\nabi:    " + to_string(got));
  }
}

void check_output(const std::string& name, const Expansion& x, const std::vector<Span>& known,
                  Edition edition) {
  if (std::string bad = malformation(x.tokens, true); !bad.empty()) {
    fail(name + " output is malformed: " + bad, to_string(x.tokens));
  }
  if (std::string bad = foreign_span(x.tokens, known, kCallSite); !bad.empty()) {
    fail(name + " output: " + bad, to_string(x.tokens));
  }
  if (!x.ok) {
    if (!only_compile_errors(x.tokens)) {
      fail(name + " failed with more than compile errors", to_string(x.tokens));
    }
    return;
  }
  const std::string plain = to_string(x.tokens);
  if (std::string diff = round_trip_difference(x.tokens, plain, edition); !diff.empty()) {
    fail(name + " output, printed plainly, lexes differently: " + diff, plain);
  }
  const std::string pretty = expand_tool::pretty_print(x.tokens);
  if (std::string diff = round_trip_difference(x.tokens, pretty, edition); !diff.empty()) {
    fail(name + " output, laid out, lexes differently: " + diff, pretty);
  }
}

void check_derive(Macro m, const std::shared_ptr<const TokenBuffer>& input,
                  const std::vector<Span>& known, Edition edition) {
  check_output(derive_name(m), run_derive(m, *input, kCallSite), known, edition);
}

}  // namespace
}  // namespace zelk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelk;
  using namespace zelk::fuzz;
  std::uint8_t h[kHeader] = {};
  std::memcpy(h, data, size < kHeader ? size : kHeader);
  const std::string_view source =
      size > kHeader
          ? std::string_view(reinterpret_cast<const char*>(data) + kHeader, size - kHeader)
          : std::string_view();

  constexpr Edition kEditions[] = {Edition::Rust2021, Edition::Rust2015, Edition::Rust2018,
                                   Edition::Rust2024};
  const Edition edition = kEditions[h[0] >> 6];
  Span next_span = 1;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges(1);  // by span handle
  auto lexed = std::make_shared<TokenBuffer>();
  const Status st = lex(
      source,
      [&](std::uint32_t begin, std::uint32_t end) {
        if (begin > end || end > source.size()) fail("the lexer made a span outside the source");
        ranges.emplace_back(begin, end);
        return next_span++;
      },
      *lexed, edition);
  if (!st.ok()) {
    if (st.error().messages().empty()) fail("a lexing error without a message");
    const bool utf8 = is_utf8(source);
    for (const ErrorMessage& m : st.error().messages()) {
      if (m.message.empty()) fail("a lexing error with an empty message");
      if (m.start >= next_span || m.end >= next_span) {
        fail("a lexing error at a span the lexer never made", m.message);
      }
      if (utf8 && (!on_char_boundary(source, ranges[m.start].first) ||
                   !on_char_boundary(source, ranges[m.end].second))) {
        fail("a lexing error that starts or ends inside a character", m.message);
      }
    }
    return 0;
  }
  if (std::string bad = malformation(*lexed, true); !bad.empty()) {
    fail("the lexer made a malformed token: " + bad, source);
  }
  if (std::string diff = round_trip_difference(*lexed, to_string(*lexed), edition); !diff.empty()) {
    fail("lexed source, printed, lexes differently: " + diff, source);
  }

  // `$crate` first, while a lifetime's `'` still sits right before its name.
  TokenBuffer shaped = *lexed;
  if (h[0] & 4u) make_crate(shaped, u16_at(h, 10));
  for (unsigned w = 0; w < (h[0] & 3u); ++w) {
    const std::uint32_t start = u16_at(h, 1 + 3 * w) % (shaped.size() + 1);
    shaped = wrap_invisible(shaped, start, h[3 + 3 * w], next_span);
    next_span += 2;
  }
  if (std::string bad = malformation(shaped, true); !bad.empty()) fail("shaped input: " + bad);

  const auto input = std::make_shared<const TokenBuffer>(std::move(shaped));
  const std::vector<Span> known = spans_of(*input);
  for (Macro m : kDerives) check_derive(m, input, known, edition);
  if (h[0] & 0x20u) {
    const Macro m = kDerives[(h[0] >> 3) & 3u];
    check_abi_agrees(m, *input, run_derive(m, *input, kCallSite));
  }
  const TokenBuffer handler = handler_input(*input, (h[11] & 0x80u) != 0);
  const Expansion checks = run_handler_checks(handler, kCallSite);
  check_output("debug_handler checks", checks, known, edition);
  if (h[0] & 0x20u) check_handler_abi_agrees(handler, checks);
  return 0;
}
