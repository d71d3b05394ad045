/*
 * Judges token buffers and text for the fuzz targets: most checks hand back an empty string or a
 * description of the first mismatch, and the targets pass a description to fail, which aborts. The
 * structural check belongs before the others, because they index records and read texts by the
 * ranges it verifies. The round trip lexes printed text again, flattens both buffers into lists of
 * pieces and compares those position by position. The span check searches a sorted list such as
 * the one spans_of builds. No state is kept between calls.
 */
#include "checks.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "lexer/lexer.hpp"
#include "tokens/punctuation.hpp"

namespace zelk::fuzz {
namespace {

// An index past the end answers false, so callers may probe i + 1 and beyond without testing the
// size first.
bool is_punct(const TokenBuffer& b, std::uint32_t i, char c, Spacing spacing) {
  return i < b.size() && b.tokens[i].kind == TokenKind::Punct && b.text_of(i).size() == 1 &&
         b.text_of(i)[0] == c && b.tokens[i].spacing == spacing;
}

// Whether `a` then `b`, joined, is a token of Rust's (`::`, `->`, `>>=`'s
// `>=`, `..=`'s `.=`, ...): only there does spacing change what is read.
bool glues(std::string_view a, std::string_view b) {
  static constexpr std::string_view kPairs[] = {"::", "->", "=>", "==", "!=", "<=", ">=", "&&",
                                                "||", "+=", "-=", "*=", "/=", "%=", "^=", "&=",
                                                "|=", "<<", ">>", "..", ".=", "<-"};
  // Keeps the [0] reads below in range, and limits the answer to single characters.
  if (a.size() != 1 || b.size() != 1) return false;
  for (std::string_view p : kPairs) {
    if (p[0] == a[0] && p[1] == b[0]) return true;
  }
  return false;
}

bool is_ident(const TokenBuffer& b, std::uint32_t i, std::string_view text) {
  return i < b.size() && b.tokens[i].kind == TokenKind::Ident && !b.tokens[i].raw &&
         b.text_of(i) == text;
}

// One printed piece of a token stream: a leaf, or the open or close of a
// visible group. Invisible groups leave only a mark on the piece before them.
struct Piece {
  enum Kind { Ident, Punct, Literal, Open, Close } kind;
  // Borrowed from the buffer's text or from a string literal, so a list of pieces must not outlive
  // the buffer it was made from.
  std::string_view text;
  bool raw = false;
  Delimiter delim = Delimiter::Parenthesis;
  Spacing spacing = Spacing::Alone;
  bool boundary_after = false;  // an invisible group opens or closes before the next piece
};

// Walks the flat records once, with a stack of group ends in place of recursion. A close has no
// record of its own, so it is produced when the index reaches the group's end: `(a)` is two
// records, a group ending at 2 and an identifier, but three pieces.
std::vector<Piece> pieces_of(const TokenBuffer& b) {
  std::vector<Piece> out;
  struct Open {
    std::uint32_t end;
    Delimiter delim;
  };
  std::vector<Open> open;
  // Held until the next piece arrives, since the mark belongs on the piece before it. With `<`
  // followed by an invisible group holding `<`, the first `<` gets the mark when the second is
  // emitted. A boundary before the first piece or after the last leaves no mark.
  bool boundary = false;
  auto emit = [&](Piece p) {
    if (!out.empty()) out.back().boundary_after = boundary;
    boundary = false;
    out.push_back(p);
  };
  auto close_until = [&](std::uint32_t i) {
    // Several groups may end at the same index; popping from the top closes the innermost first.
    while (!open.empty() && open.back().end <= i) {
      const Delimiter d = open.back().delim;
      open.pop_back();
      if (d == Delimiter::None) {
        boundary = true;
      } else {
        emit({Piece::Close, {}, false, d});
      }
    }
  };
  for (std::uint32_t i = 0; i < b.size(); ++i) {
    close_until(i);
    const Token& t = b.tokens[i];
    switch (t.kind) {
      case TokenKind::Group:
        open.push_back({t.end, t.delim});
        if (t.delim == Delimiter::None) {
          boundary = true;
        } else {
          emit({Piece::Open, {}, false, t.delim});
        }
        break;
      case TokenKind::Ident:
        if (!t.raw && b.text_of(t) == "$crate") {
          // Printed as `$crate`, read back as two tokens; nothing glues to it.
          boundary = true;
          emit({Piece::Punct, "$"});
          emit({Piece::Ident, "crate"});
        } else {
          emit({Piece::Ident, b.text_of(t), t.raw != 0});
        }
        break;
      case TokenKind::Punct:
        emit({Piece::Punct, b.text_of(t), false, Delimiter::Parenthesis, t.spacing});
        break;
      case TokenKind::Literal:
        emit({Piece::Literal, b.text_of(t)});
        break;
    }
  }
  // Groups that end at the buffer's end are still open here, because the loop stops before that
  // index.
  close_until(~0u);
  return out;
}

std::string describe(const std::vector<Piece>& ps, std::size_t at) {
  std::string s;
  // The subtraction is unsigned: at 3 it would wrap to a huge index, so the window starts at 0
  // instead.
  const std::size_t from = at > 8 ? at - 8 : 0;
  for (std::size_t i = from; i < ps.size() && i < at + 8; ++i) {
    if (i == at) s += " >>";
    s += ' ';
    switch (ps[i].kind) {
      case Piece::Open:
        s += open_char(ps[i].delim);
        break;
      case Piece::Close:
        s += close_char(ps[i].delim);
        break;
      default:
        if (ps[i].raw) s += "r#";
        s += ps[i].text;
        if (ps[i].kind == Piece::Punct)
          s += ps[i].spacing == Spacing::Joint ? "(joint)" : "(alone)";
    }
    if (i == at) s += "<<";
  }
  return s;
}

}  // namespace

void fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "\n*** fuzz check failed: %.*s\n", static_cast<int>(what.size()),
               what.data());
  if (!detail.empty()) {
    // The views need not end in a null byte, so both are printed with an explicit length.
    const std::size_t n = std::min<std::size_t>(detail.size(), 2000);
    std::fprintf(stderr, "%.*s%s\n", static_cast<int>(n), detail.data(),
                 n < detail.size() ? " ..." : "");
  }
  std::abort();
}

std::string malformation(const TokenBuffer& b, bool texts) {
  std::vector<std::uint32_t> open;
  const std::uint32_t n = b.size();
  for (std::uint32_t i = 0; i < n; ++i) {
    while (!open.empty() && open.back() == i) open.pop_back();
    const Token& t = b.tokens[i];
    const std::string at = "token " + std::to_string(i) + ": ";
    // Added in 64 bits: an offset of 0xFFFFFFFF with length 1 would wrap to 0 in 32 bits and pass.
    // It must come before any text is read.
    if (std::uint64_t{t.text_offset} + t.text_length > b.text.size()) return at + "text range";
    // The innermost open group is limit enough, because its own end was held within its parent's
    // when it was pushed.
    const std::uint32_t limit = open.empty() ? n : open.back();
    if (t.kind == TokenKind::Group) {
      if (static_cast<unsigned>(t.delim) > 3) return at + "delimiter";
      // For a group at 2 inside a parent ending at 6, ends 3 to 6 pass; 3 means an empty group.
      if (t.end <= i || t.end > limit) return at + "group end";
      open.push_back(t.end);
      continue;
    }
    if (t.end != i + 1) return at + "end";
    if (t.kind == TokenKind::Punct && static_cast<unsigned>(t.spacing) > 1) return at + "spacing";
    if (t.kind == TokenKind::Ident && t.raw > 1) return at + "raw flag";
    // Records cast from raw bytes can hold a kind with no enumerator, and without `texts` the
    // switch below is not reached to catch it.
    if (static_cast<unsigned>(t.kind) > 3) return at + "kind";
    if (!texts) continue;
    const std::string_view text = b.text_of(t);
    switch (t.kind) {
      case TokenKind::Ident:
        // These two skip the identifier rules only when not raw; a raw one must pass both tests
        // below.
        if (!t.raw && (text == "_" || text == "$crate")) break;
        if (!is_valid_ident(text)) return at + "identifier `" + std::string(text) + "`";
        if (t.raw && !can_be_raw_ident(text)) {
          return at + "raw identifier `" + std::string(text) + "`";
        }
        break;
      case TokenKind::Punct:
        if (text.size() != 1 || !is_punct_char(text[0])) {
          return at + "punctuation `" + std::string(text) + "`";
        }
        break;
      case TokenKind::Literal: {
        // A literal is checked by lexing it alone: it must give one literal token that spans the
        // whole text. `1 2` fails by its count, and ` 1` fails because the token's text is
        // shorter.
        TokenBuffer re;
        const Status s = lex(
            text, [](std::uint32_t, std::uint32_t) { return Span{0}; }, re);
        if (!s.ok() || re.size() != 1 || re.tokens[0].kind != TokenKind::Literal ||
            re.text_of(0) != text) {
          return at + "literal " + std::string(text.substr(0, 100));
        }
        break;
      }
      default:
        return at + "kind";
    }
  }
  return {};
}

bool only_compile_errors(const TokenBuffer& b) {
  // With no records the loop would not run and the answer would be true.
  if (b.size() == 0) return false;
  // One invocation is nine records: two colons, `core`, two colons, `compile_error`, `!`, the
  // brace group and its literal. A group end of i + 9 means the literal is all it holds, and a
  // partial invocation at the end fails.
  for (std::uint32_t i = 0; i < b.size(); i += 9) {
    std::string value;
    const bool ok =
        is_punct(b, i, ':', Spacing::Joint) && is_punct(b, i + 1, ':', Spacing::Alone) &&
        is_ident(b, i + 2, "core") && is_punct(b, i + 3, ':', Spacing::Joint) &&
        is_punct(b, i + 4, ':', Spacing::Alone) && is_ident(b, i + 5, "compile_error") &&
        is_punct(b, i + 6, '!', Spacing::Alone) && i + 8 < b.size() &&
        b.tokens[i + 7].kind == TokenKind::Group && b.tokens[i + 7].delim == Delimiter::Brace &&
        b.tokens[i + 7].end == i + 9 && b.tokens[i + 8].kind == TokenKind::Literal &&
        decode_string_literal(b.text_of(i + 8), value) && !value.empty();
    if (!ok) return false;
  }
  return true;
}

std::vector<Span> spans_of(const TokenBuffer& b) {
  std::vector<Span> out;
  out.reserve(b.tokens.size() * 2);
  for (const Token& t : b.tokens) {
    out.push_back(t.span);
    out.push_back(t.close_span);
  }
  std::sort(out.begin(), out.end());
  // unique drops neighbours only, so the sort must come first: 5, 3, 5 becomes 3, 5, 5 and then 3,
  // 5.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string foreign_span(const TokenBuffer& b, const std::vector<Span>& known, Span call_site) {
  for (std::uint32_t i = 0; i < b.size(); ++i) {
    const Token& t = b.tokens[i];
    // A leaf's close_span is no span: a template's leaf keeps its name's number there.
    for (const Span s : {t.span, t.kind == TokenKind::Group ? t.close_span : t.span}) {
      // The binary search needs `known` in ascending order; an unsorted list could report a span
      // that is in it.
      if (s != call_site && !std::binary_search(known.begin(), known.end(), s)) {
        return "token " + std::to_string(i) + " has span " + std::to_string(s) +
               ", not the call site nor one of the input";
      }
    }
  }
  return {};
}

std::string round_trip_difference(const TokenBuffer& original, const std::string& printed,
                                  Edition edition) {
  TokenBuffer back;
  const Status s = lex(
      printed, [](std::uint32_t, std::uint32_t) { return Span{0}; }, back, edition);
  if (!s.ok()) {
    return "the printed tokens do not lex: " +
           (s.error().messages().empty() ? std::string() : s.error().messages()[0].message);
  }
  // Both sides go through the same flattening, so invisible groups and `$crate` need no special
  // case in the comparison.
  const std::vector<Piece> want = pieces_of(original);
  const std::vector<Piece> got = pieces_of(back);
  const std::size_t n = std::min(want.size(), got.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Piece& w = want[i];
    const Piece& g = got[i];
    bool same = w.kind == g.kind && w.text == g.text && w.raw == g.raw;
    if (same && (w.kind == Piece::Open || w.kind == Piece::Close)) same = w.delim == g.delim;
    // Entered only while the pieces still agree, so the assignments below cannot hide an earlier
    // mismatch. For `-` alone before `>`, a `-` read back joint means the printer glued them into
    // `->`, and the pieces differ.
    if (same && w.kind == Piece::Punct && i + 1 < want.size() && want[i + 1].kind == Piece::Punct &&
        glues(w.text, want[i + 1].text)) {
      // `<<` and `>>` read as `<` `<` and `>` `>` where generics are parsed
      // (and are how Rust code writes nested angle brackets), so alone
      // angle brackets may come back joint.
      const bool angles = w.text == want[i + 1].text && (w.text == "<" || w.text == ">");
      if (w.spacing == Spacing::Alone && !angles) same = g.spacing == Spacing::Alone;
      if (w.spacing == Spacing::Joint && !w.boundary_after) same = g.spacing == Spacing::Joint;
    }
    if (!same) {
      return "piece " + std::to_string(i) + " differs\n  generated:" + describe(want, i) +
             "\n  read back:" + describe(got, i);
    }
  }
  // Reached when the shorter list is a prefix of the longer; position n then marks the first extra
  // piece in the longer one.
  if (want.size() != got.size()) {
    return std::to_string(want.size()) + " pieces generated, " + std::to_string(got.size()) +
           " read back\n  generated:" + describe(want, n) + "\n  read back:" + describe(got, n);
  }
  return {};
}

// The lead byte gives the length, its payload bits and the smallest value that length may encode;
// each later byte adds six bits. E2 82 AC goes from 2 to 0x82 to 0x20AC, above the minimum 0x800.
bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t len = 1;
    char32_t cp = b0;
    char32_t min = 0;
    if (b0 >= 0xF0 && b0 < 0xF8) {
      len = 4, cp = b0 & 0x07, min = 0x10000;
    } else if (b0 >= 0xE0 && b0 < 0xF0) {
      len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xC0 && b0 < 0xE0) {
      len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0x80) {
      return false;
    }
    // Checked before the later bytes are read, so a sequence cut short by the end is refused
    // without reading past it.
    if (i + len > text.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = cp << 6 | (b & 0x3F);
    }
    // C0 AF decodes to 0x2F, below the two-byte minimum 0x80, and is refused here.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool on_char_boundary(std::string_view text, std::size_t pos) {
  // Offsets past the end also answer true, so callers must check the range themselves.
  return pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// Text offsets are left out, since equal texts may sit at different places in the two arenas.
bool identical(const TokenBuffer& a, const TokenBuffer& b) {
  if (a.size() != b.size()) return false;
  for (std::uint32_t i = 0; i < a.size(); ++i) {
    const Token& x = a.tokens[i];
    const Token& y = b.tokens[i];
    if (x.kind != y.kind || x.delim != y.delim || x.spacing != y.spacing || x.raw != y.raw ||
        x.span != y.span || x.close_span != y.close_span || x.end != y.end ||
        a.text_of(x) != b.text_of(y)) {
      return false;
    }
  }
  return true;
}

}  // namespace zelk::fuzz
