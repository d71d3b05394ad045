// The core's tokens as C ABI records and back, for the targets that drive
// the ABI entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/c_abi.h"
#include "tokens/token.hpp"

namespace zelk::fuzz {

inline zelk_token to_record(const Token& t) {
  return {static_cast<std::uint8_t>(t.kind),
          static_cast<std::uint8_t>(t.delim),
          static_cast<std::uint8_t>(t.spacing),
          t.raw,
          t.span,
          t.close_span,
          t.text_offset,
          t.text_length,
          t.end};
}

inline Token from_record(const zelk_token& t) {
  return {static_cast<TokenKind>(t.kind),
          static_cast<Delimiter>(t.delim),
          static_cast<Spacing>(t.spacing),
          t.raw,
          t.span,
          t.close_span,
          t.text_offset,
          t.text_length,
          t.end};
}

inline std::vector<zelk_token> to_records(const TokenBuffer& b) {
  std::vector<zelk_token> out;
  out.reserve(b.tokens.size());
  for (const Token& t : b.tokens) out.push_back(to_record(t));
  return out;
}

// Where the hints for the host (see lib/host_hints.hpp) are wrong: numbers
// of identifiers (one per name and rawness) and of punctuation (one per
// character and spacing), each counted up from 0 in the order of first
// appearance; the name table after the records, a copy of each identifier
// number's first record and then of each punctuation number's; a group's
// count of the trees directly inside it; the count of trees at the top
// level. Empty when they are right.
inline std::string bad_host_hint(const zelk_output& out) {
  // By kind (identifier, punctuation), by number: the record that brought it.
  std::vector<std::size_t> first_of[2];
  const std::string_view text(out.text, out.text_length);
  const auto name = [&](const zelk_token& t) { return text.substr(t.text_offset, t.text_length); };
  // The same name, or the same punctuation.
  const auto same = [&](const zelk_token& a, const zelk_token& b) {
    return a.kind == b.kind && name(a) == name(b) &&
           (a.kind == 0 ? a.raw == b.raw : a.spacing == b.spacing);
  };
  std::uint32_t top_level = 0;
  for (std::size_t i = 0; i<out.token_count; i = out.tokens[i].end> i ? out.tokens[i].end : i + 1) {
    ++top_level;
  }
  if (top_level != out.top_level) {
    return std::to_string(top_level) + " trees at the top level, hint " +
           std::to_string(out.top_level);
  }
  for (std::size_t i = 0; i < out.token_count; ++i) {
    const zelk_token& t = out.tokens[i];
    if (t.kind == 3) {
      std::uint32_t trees = 0;
      for (std::size_t j = i + 1; j < t.end && j < out.token_count; j = out.tokens[j].end) {
        ++trees;
        if (out.tokens[j].end <= j) return "group record " + std::to_string(i) + ": bad ends";
      }
      if (trees != t.close_span) {
        return "group record " + std::to_string(i) + ": " + std::to_string(trees) +
               " trees, hint " + std::to_string(t.close_span);
      }
      continue;
    }
    if (t.kind != 0 && t.kind != 1) continue;
    std::vector<std::size_t>& firsts = first_of[t.kind];
    const std::string at = std::string(t.kind == 0 ? "identifier" : "punctuation") + " record " +
                           std::to_string(i) + " (`" + std::string(name(t)) + "`): ";
    if (t.close_span == firsts.size()) {
      // Past the names the lookup holds, a repeat may get a number of its
      // own; so may punctuation that is not ASCII, which Rust has none of.
      const bool held = t.kind == 0 ? firsts.size() < 128
                                    : firsts.size() < 255 && name(t).size() == 1 &&
                                          static_cast<unsigned char>(name(t)[0]) < 128;
      for (const std::size_t j : firsts) {
        if (same(out.tokens[j], t) && held) {
          return at + "a new number for a name already numbered";
        }
      }
      firsts.push_back(i);
    } else if (t.close_span > firsts.size()) {
      return at + "number " + std::to_string(t.close_span) + " skips ahead";
    } else if (!same(out.tokens[firsts[t.close_span]], t)) {
      return at + "the number of another name";
    }
  }
  if (out.ident_names != first_of[0].size() || out.punct_names != first_of[1].size()) {
    return std::to_string(first_of[0].size()) + " identifier and " +
           std::to_string(first_of[1].size()) + " punctuation numbers, a name table of " +
           std::to_string(out.ident_names) + " and " + std::to_string(out.punct_names);
  }
  std::size_t listed = out.token_count;
  for (const std::vector<std::size_t>& firsts : first_of) {
    for (std::size_t n = 0; n < firsts.size(); ++n, ++listed) {
      if (!same(out.tokens[listed], out.tokens[firsts[n]]) || out.tokens[listed].close_span != n) {
        return "name table record " + std::to_string(listed - out.token_count) +
               " is not the first record of its number";
      }
    }
  }
  return "";
}

// Tokens as the host has them: one span a token (the host cannot give a
// group two), so every close_span equals its span; and no delimiter on a
// leaf, where the core keeps a note of its own (kTemplateName).
inline void to_host_view(Token& t) {
  t.close_span = t.span;
  if (t.kind != TokenKind::Group) t.delim = Delimiter::None;
}
inline void to_host_view(TokenBuffer& b) {
  for (Token& t : b.tokens) to_host_view(t);
}

// The output as the host sees it: each copy of an input leaf (a record of
// kind ZELK_KIND_INPUT) given the kind and text of that leaf of `input`,
// whose text is `input_text`, in the host's view (to_host_view: the hints
// in close_span are gone). A copy that names no leaf is kept as it stands, a
// record of a kind no token has.
inline TokenBuffer from_output(const zelk_output& out, const std::vector<zelk_token>& input,
                               std::string_view input_text) {
  TokenBuffer b;
  b.tokens.reserve(out.token_count);
  if (out.text_length > 0) b.text.assign(out.text, out.text_length);
  for (std::size_t i = 0; i < out.token_count; ++i) {
    Token t = from_record(out.tokens[i]);
    to_host_view(t);
    const std::size_t from = t.text_offset;
    if (out.tokens[i].kind == ZELK_KIND_INPUT && from < input.size() && input[from].kind < 3 &&
        std::size_t{input[from].text_offset} + input[from].text_length <= input_text.size()) {
      t.kind = static_cast<TokenKind>(input[from].kind);
      t.text_offset = static_cast<std::uint32_t>(b.text.size());
      t.text_length = input[from].text_length;
      b.text.append(input_text.substr(input[from].text_offset, input[from].text_length));
    }
    b.tokens.push_back(t);
  }
  return b;
}

}  // namespace zelk::fuzz
