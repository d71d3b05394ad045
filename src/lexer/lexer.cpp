/*
 * Turns Rust source text into tokens: the bytes are checked as UTF-8 once, then a loop picks a
 * handler by the byte at `pos_`. A handler pushes its tokens, with spans from the caller's
 * SpanMaker, and moves `pos_` past them, or returns an error that ends the scan. Open groups sit
 * on an index stack the caller owns, so one fragment of template text can close a group that an
 * earlier one opened. The free functions at the end apply the identifier and keyword rules to text
 * that need not have been scanned.
 */
#include "lexer/lexer.hpp"

#include <cstdio>

#include "lexer/lex_into.hpp"
#include "lexer/unicode_tables.hpp"
#include "tokens/vec.hpp"

namespace zelk {

namespace {

// The error message in raw_string spells this number out, so the two must change together.
constexpr std::size_t kMaxRawHashes = 255;

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Decodes the scalar at `pos`; returns its length, 0 if the bytes are not
// well-formed UTF-8 (overlong forms, surrogates and truncation included).
std::size_t decode_utf8(std::string_view s, std::size_t pos, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  // Smallest scalar that needs this many bytes. C0 80 decodes to 0, below 0x80, and is refused as
  // overlong.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    // A stray continuation byte (80 to BF) or a byte from F8 up cannot start a character.
    return 0;
  }
  // Must come before the loop, which reads up to `pos + len - 1` unchecked.
  if (pos + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[pos + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

// Position of the first byte that is not well-formed UTF-8, or npos.
std::size_t find_invalid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // ASCII bytes skip the decoder, which keeps the pass over ordinary source short.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    const std::size_t len = decode_utf8(s, i, c);
    if (len == 0) return i;
    i += len;
  }
  return std::string_view::npos;
}

// With the six ASCII characters that run() skips, these make up Unicode's Pattern_White_Space.
// Other spaces, such as U+00A0, are not in it and end in the unknown token error.
bool is_unicode_whitespace(char32_t c) {
  return c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029;
}

// The character as rustc names it: itself, or escaped (written into `buf`)
// when it is a control.
std::string_view describe_char(std::string_view src, std::size_t pos, std::size_t len, char32_t c,
                               char (&buf)[16]) {
  if (c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0)) return src.substr(pos, len);
  const int n = std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
  return std::string_view(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// One scan over one text: construct it, then call run() once. The token buffer and the stack of
// open groups belong to the caller and keep what was pushed even when the scan fails.
class Lexer {
 public:
  Lexer(std::string_view src, SpanMaker make_span, TokenBuffer& out, Vec<std::uint32_t>& open,
        bool fragment, Edition edition)
      : src_(src),
        mk_(make_span),
        out_(out),
        open_(open),
        fragment_(fragment),
        edition_(edition),
        base_depth_(open.size()) {}

  Status run() {
    // Everything after this relies on it: decode_utf8 at a character boundary can no longer return
    // 0, so its result is used unchecked for widths and for `cp`.
    if (const std::size_t bad = find_invalid_utf8(src_); bad != std::string_view::npos) {
      return error(bad, bad + 1, "invalid UTF-8 in source");
    }
    const std::size_t n = src_.size();
    // A file may start with a byte order mark, which is not a token.
    if (!fragment_ && src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    // At the top of each turn `pos_` is at the start of a token, a comment or whitespace. Every
    // branch must advance it or return, or the loop would not end.
    while (pos_ < n) {
      const char c = src_[pos_];
      switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '\v':
        case '\f':
          ++pos_;
          continue;
        case '/':
          // Comments have to be tried before punct(), which would take the slash as an operator.
          if (at(pos_ + 1) == '/') {
            line_comment();
            continue;
          }
          if (at(pos_ + 1) == '*') {
            ZELK_TRY(block_comment());
            continue;
          }
          punct();
          continue;
        case '(':
          open_group(Delimiter::Parenthesis);
          continue;
        case '[':
          open_group(Delimiter::Bracket);
          continue;
        case '{':
          open_group(Delimiter::Brace);
          continue;
        case ')':
        case ']':
        case '}':
          ZELK_TRY(close_group(c));
          continue;
        case '"':
          ZELK_TRY(quoted_string(pos_, pos_));
          continue;
        case '\'':
          ZELK_TRY(quote());
          continue;
        case '#':
          // A lone `#`, as in `#[derive]`, still goes on to punct(). The helper returns an error
          // on every path, hence the plain return.
          if (edition_ >= Edition::Rust2024 && (at(pos_ + 1) == '#' || at(pos_ + 1) == '"')) {
            return reserved_guard();
          }
          punct();
          continue;
        case 'r':
          // Tested before the raw string: `r#"` fails here because a quote starts no identifier,
          // while `r#1` also fails and gets raw_string's message about the invalid character.
          if (at(pos_ + 1) == '#' && ident_start_at(pos_ + 2)) {
            ZELK_TRY(raw_ident());
            continue;
          }
          if (at(pos_ + 1) == '"' || at(pos_ + 1) == '#') {
            ZELK_TRY(raw_string(pos_, pos_ + 1));
            continue;
          }
          // A plain name such as `result` leaves the switch and is read by ident() below.
          break;
        case 'b':
        case 'c':
          // Before 2021, `c"x"` is the identifier `c` and a string.
          if (c == 'c' && edition_ < Edition::Rust2021) break;
          // Only `b` has a character form. `c'` falls through to ident(), which reports it as an
          // unknown prefix.
          if (c == 'b' && at(pos_ + 1) == '\'') {
            ZELK_TRY(char_literal(pos_, pos_ + 2));
            continue;
          }
          if (at(pos_ + 1) == '"') {
            ZELK_TRY(quoted_string(pos_, pos_ + 1));
            continue;
          }
          // Covers `br` and `cr`. The start stays at the prefix letter so that the literal's text
          // includes it.
          if (at(pos_ + 1) == 'r' && (at(pos_ + 2) == '"' || at(pos_ + 2) == '#')) {
            ZELK_TRY(raw_string(pos_, pos_ + 2));
            continue;
          }
          break;
        default:
          break;
      }
      // Digits come before identifiers, so `1u8` is one literal with a suffix and not a number and
      // a name.
      if (is_ascii_digit(c)) {
        ZELK_TRY(number());
        continue;
      }
      if (ident_start_at(pos_)) {
        ZELK_TRY(ident());
        continue;
      }
      if (is_punct_char(c)) {
        punct();
        continue;
      }
      char32_t cp;
      const std::size_t len = decode_utf8(src_, pos_, cp);
      if (is_unicode_whitespace(cp)) {
        pos_ += len;
        continue;
      }
      char buf[16];
      return error(pos_, pos_ + len,
                   {"unknown start of token: ", describe_char(src_, pos_, len, cp, buf)});
    }
    // Groups below `base_depth_` were open before this text. Anything above it was opened here, so
    // `begins_` is not empty, and its last entry is the innermost unclosed group, which the error
    // points at.
    if (!fragment_ && open_.size() > base_depth_) {
      const std::size_t b = begins_.back();
      return error(b, b + 1, "unclosed delimiter");
    }
    return {};
  }

 private:
  // Gives -1 past the end, so lookahead needs no bounds check. The cast to unsigned keeps bytes
  // from 0x80 up positive and so distinct from -1.
  int at(std::size_t i) const { return i < src_.size() ? static_cast<unsigned char>(src_[i]) : -1; }

  // Out of line, and the message in pieces joined there: errors are the
  // rare path, and inlined each of the many call sites had its own copy.
  Status error(std::size_t b, std::size_t e, std::initializer_list<std::string_view> message) const;
  Status error(std::size_t b, std::size_t e, const char* message) const {
    return error(b, e, {std::string_view(message)});
  }

  // Offsets are relative to this text; turning them into real spans is left to the caller's
  // function.
  Span span(std::size_t b, std::size_t e) const {
    return mk_(static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e));
  }

  // `i` may be past the end, which counts as no identifier.
  bool ident_start_at(std::size_t i) const {
    if (i >= src_.size()) return false;
    const char c = src_[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    char32_t cp;
    return decode_utf8(src_, i, cp) != 0 && is_xid_start(cp);
  }

  // End of the identifier-continue run starting at `i`.
  std::size_t ident_end(std::size_t i) const {
    while (i < src_.size()) {
      const char c = src_[i];
      if (static_cast<unsigned char>(c) < 0x80) {
        if (c == '_' || is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
          ++i;
          continue;
        }
        break;
      }
      char32_t cp;
      const std::size_t len = decode_utf8(src_, i, cp);
      if (len == 0 || !is_xid_continue(cp)) break;
      i += len;
    }
    return i;
  }

  // A literal suffix (`u8`, `_f32`, any identifier) ending at the returned position.
  std::size_t suffix_end(std::size_t i) const { return ident_start_at(i) ? ident_end(i) : i; }

  // Records the source text unchanged, prefix, quotes, escapes and suffix included, and moves
  // `pos_` to `e`. It is the last step of the number, string and character handlers.
  void literal(std::size_t b, std::size_t e) {
    out_.push_literal(src_.substr(b, e - b), span(b, e));
    pos_ = e;
  }

  // rustc's rule: joint when the very next character is punctuation that
  // lexes as a punct token (not a lifetime's or char's quote, not a comment).
  void punct() {
    const std::size_t i = pos_;
    const int next = at(i + 1);
    // In `+=` the plus is joint; in `+ =`, or at the end of the text, it is alone.
    bool joint = next >= 0 && next != '\'' && is_punct_char(static_cast<char>(next));
    // The slash after `+` in `+// note` opens a comment and is no token, so the plus stays alone.
    if (next == '/' && (at(i + 2) == '/' || at(i + 2) == '*')) joint = false;
    out_.push_punct(src_[i], joint ? Spacing::Joint : Spacing::Alone, span(i, i + 1));
    pos_ = i + 1;
  }

  void open_group(Delimiter d) {
    const std::size_t b = pos_;
    // The group's span is known only at its close; the open delimiter's
    // span stands in until then (and for a group left open by a fragment).
    open_.push_back(out_.open_group(d, span(b, b + 1)));
    begins_.push_back(static_cast<std::uint32_t>(b));
    pos_ = b + 1;
  }

  Status close_group(char closer) {
    const std::size_t b = pos_;
    pos_ = b + 1;
    // Outside fragment mode a closer may not reach below `base_depth_`; in fragment mode it may,
    // and it is dropped only when nothing at all is open.
    if (open_.empty() || (!fragment_ && open_.size() <= base_depth_)) {
      if (fragment_) return {};
      return error(b, b + 1, {"unexpected closing delimiter: `", {&closer, 1}, "`"});
    }
    const std::uint32_t g = open_.back();
    // Checked before the pop. A fragment's closer ends the innermost group whatever its kind.
    if (!fragment_ && close_char(out_.tokens[g].delim) != closer) {
      return error(b, b + 1, {"mismatched closing delimiter: `", {&closer, 1}, "`"});
    }
    open_.pop_back();
    // Still at or above the base after the pop means that this text opened the group, so its start
    // is the last entry of `begins_` and the span can grow to cover both delimiters. Otherwise the
    // span stored at the opening stays.
    if (open_.size() >= base_depth_) {
      const std::size_t ob = begins_.back();
      begins_.pop_back();
      out_.tokens[g].span = span(ob, b + 1);
      out_.close_group(g, span(b, b + 1));
    } else {
      out_.close_group(g, out_.tokens[g].span);
    }
    return {};
  }

  void line_comment() {
    const std::size_t b = pos_;
    std::size_t e = src_.find('\n', b);
    if (e == std::string_view::npos) e = src_.size();
    // The newline is left for the main loop and is outside the comment's span.
    pos_ = e;
    const int third = at(b + 2);
    // Exactly three slashes make an outer doc comment; four or more make a plain one. Plain
    // comments push no token.
    const bool outer = third == '/' && at(b + 3) != '/';
    const bool inner = third == '!';
    if (!outer && !inner) return;
    std::string_view body = src_.substr(b + 3, e - (b + 3));
    // With CRLF line ends the search stops at the newline, which would leave the carriage return
    // in the doc text.
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    doc_comment(inner, body, span(b, e));
  }

  Status block_comment() {
    const std::size_t b = pos_;
    const std::size_t n = src_.size();
    std::size_t i = b + 2;
    // Block comments nest in Rust, so the end is where the depth returns to 0, not the first
    // closing mark.
    std::size_t depth = 1;
    while (depth > 0) {
      // Two bytes are needed to see a mark, so with fewer left the comment cannot be closed.
      if (i + 1 >= n) return error(b, n, "unterminated block comment");
      if (src_[i] == '/' && src_[i + 1] == '*') {
        ++depth;
        i += 2;
      } else if (src_[i] == '*' && src_[i + 1] == '/') {
        --depth;
        i += 2;
      } else {
        ++i;
      }
    }
    pos_ = i;
    const int third = at(b + 2);
    // `/**/` and `/***...` are plain comments.
    const bool outer = third == '*' && i - b > 4 && at(b + 3) != '*';
    const bool inner = third == '!';
    // The body starts after the three-byte opener and stops before the two-byte closer.
    if (outer || inner) doc_comment(inner, src_.substr(b + 3, i - 2 - (b + 3)), span(b, i));
    return {};
  }

  // `#[doc = r"..."]` (`#![...]` for inner), every token at the comment's span.
  void doc_comment(bool inner, std::string_view body, Span s) {
    std::size_t hashes = 0;
    std::size_t run = 0;
    for (const char ch : body) {
      run = ch == '"' ? 1 : (ch == '#' && run > 0 ? run + 1 : 0);
      if (run > hashes) hashes = run;
    }
    std::string lit = "r";
    lit.append(hashes, '#');
    lit += '"';
    lit.append(body);
    lit += '"';
    lit.append(hashes, '#');
    out_.push_punct('#', Spacing::Alone, s);
    if (inner) out_.push_punct('!', Spacing::Alone, s);
    const std::uint32_t g = out_.open_group(Delimiter::Bracket, s);
    out_.push_ident("doc", false, s);
    out_.push_punct('=', Spacing::Alone, s);
    out_.push_literal(lit, s);
    out_.close_group(g, s);
  }

  Status ident() {
    const std::size_t b = pos_;
    const std::size_t e = ident_end(b);
    const int next = at(e);
    // Rust 2021 reserves `prefix"`, `prefix'` and `prefix#` for future literal forms.
    if (edition_ >= Edition::Rust2021 && (next == '"' || next == '\'' || next == '#')) {
      return error(b, e, {"prefix `", src_.substr(b, e - b), "` is unknown"});
    }
    out_.push_ident(src_.substr(b, e - b), false, span(b, e));
    pos_ = e;
    return {};
  }

  Status raw_ident() {
    const std::size_t b = pos_;
    // The name starts after `r#`. The span covers the prefix, but the token's text leaves it out
    // and the raw flag stands for it.
    const std::size_t e = ident_end(b + 2);
    const std::string_view name = src_.substr(b + 2, e - (b + 2));
    if (!can_be_raw_ident(name)) {
      return error(b, e, {"`", name, "` cannot be a raw identifier"});
    }
    out_.push_ident(name, true, span(b, e));
    pos_ = e;
    return {};
  }

  // `"..."`, `b"..."`, `c"..."`; `q` is the opening quote.
  Status quoted_string(std::size_t b, std::size_t q) {
    const std::size_t close = closing_quote(q);
    if (close == std::string_view::npos) {
      return error(b, src_.size(), "unterminated double quote string");
    }
    // A suffix touching the quote, as in `"a"u8`, belongs to the literal.
    literal(b, suffix_end(close + 1));
    return {};
  }

  // Position of the `"` that closes the string opened at `q`, or npos.
  std::size_t closing_quote(std::size_t q) const {
    const std::size_t n = src_.size();
    // A backslash skips the next byte too, so in `"a\"b"` the middle quote does not close. If the
    // skip passes the end, the loop stops and the string is unterminated.
    for (std::size_t i = q + 1; i < n; i += src_[i] == '\\' ? 2 : 1) {
      if (src_[i] == '"') return i;
    }
    return std::string_view::npos;
  }

  // Rust 2024 reserves `#"..."#` (any number of `#`) and two or more `#` in
  // a row; `pos_` is at the first `#`. Both are errors, as in rustc.
  Status reserved_guard() {
    const std::size_t b = pos_;
    std::size_t i = b;
    while (at(i) == '#') ++i;
    // The caller saw a quote or a second hash after the first one, so without a quote here there
    // are at least two hashes to cover.
    if (at(i) != '"') return error(b, b + 2, "reserved multi-hash token is forbidden");
    const std::size_t close = closing_quote(i);
    if (close == std::string_view::npos) {
      return error(i, src_.size(), "unterminated double quote string");
    }
    std::size_t e = close + 1;
    // Takes at most as many closing hashes as opened: in `##"a"###` the error covers two of the
    // last three.
    for (std::size_t k = i - b; k > 0 && at(e) == '#'; --k) ++e;
    return error(b, e, "invalid string literal");
  }

  // `r#"..."#`, `br"..."`, `cr##"..."##`; `r` is the position after the prefix letters but `r`.
  Status raw_string(std::size_t b, std::size_t after_r) {
    const std::size_t n = src_.size();
    // Counts the opening hashes; none is valid too, as in `r"a"`.
    std::size_t i = after_r;
    while (i < n && src_[i] == '#') ++i;
    const std::size_t hashes = i - after_r;
    // Nothing but a quote may follow the hashes. At the end of the text the range runs one past
    // it, and error() cuts it back.
    if (i >= n || src_[i] != '"') {
      // The offending character is covered whole, however many bytes it has.
      char32_t cp;
      const std::size_t len = i < n ? decode_utf8(src_, i, cp) : 1;
      return error(b, i + len,
                   "found invalid character; only `#` is allowed in raw string delimitation");
    }
    if (hashes > kMaxRawHashes) {
      return error(b, i,
                   "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
    }
    ++i;
    while (true) {
      const std::size_t q = src_.find('"', i);
      if (q == std::string_view::npos) return error(b, n, "unterminated raw string");
      std::size_t k = 0;
      while (k < hashes && q + 1 + k < n && src_[q + 1 + k] == '#') ++k;
      // Exactly `hashes` are consumed, so a further `#` is left to the main loop. In `r##"a"#b"##`
      // the first quote has one hash of the two needed, and the search goes on after it.
      if (k == hashes) {
        literal(b, suffix_end(q + 1 + hashes));
        return {};
      }
      i = q + 1;
    }
  }

  // `'` starts a char literal or a lifetime, told apart as rustc does: a
  // lifetime when an identifier character follows that is not itself closed
  // by a quote.
  Status quote() {
    const std::size_t b = pos_;
    if (b + 1 >= src_.size()) return error(b, b + 1, "unterminated character literal");
    char32_t c1;
    const std::size_t l1 = decode_utf8(src_, b + 1, c1);
    // `l1` is the width of the first character, so this looks just past it: true for `'a'` and for
    // a two-byte letter in quotes, false for `'static`.
    const bool closed = at(b + 1 + l1) == '\'';
    if (!closed && c1 != '\\' && (ident_start_at(b + 1) || is_ascii_digit(src_[b + 1]))) {
      if (is_ascii_digit(src_[b + 1])) {
        return error(b, ident_end(b + 1), "lifetimes cannot start with a number");
      }
      const std::size_t e = ident_end(b + 1);
      // Several identifier characters with a quote after them, as in `'ab'`, were meant as a
      // character, not a lifetime.
      if (at(e) == '\'') {
        return error(b, e + 1, "character literal may only contain one codepoint");
      }
      if (edition_ >= Edition::Rust2021 && at(e) == '#') return raw_lifetime(b, e);
      // The joint quote followed by an identifier is how a lifetime is passed on; each part has
      // its own span.
      out_.push_punct('\'', Spacing::Joint, span(b, b + 1));
      out_.push_ident(src_.substr(b + 1, e - (b + 1)), false, span(b + 1, e));
      pos_ = e;
      return {};
    }
    // Takes what is left: closed characters, escapes such as `'\n'`, punctuation, and the empty
    // literal.
    return char_literal(b, b + 1);
  }

  // From 2021, `'r#name` is a raw lifetime and any other `'name#` a reserved
  // prefix; `e` is the position of the `#`.
  Status raw_lifetime(std::size_t b, std::size_t e) {
    const std::string_view prefix = src_.substr(b, e - b);
    // `prefix` includes the quote, so only a lifetime named exactly `r` with a name after the hash
    // passes.
    if (prefix != "'r" || !ident_start_at(e + 1)) {
      return error(b, e, {"prefix `", prefix, "` is unknown"});
    }
    const std::size_t end = ident_end(e + 1);
    if (at(end) == '\'') {
      return error(b, end + 1, "character literal may only contain one codepoint");
    }
    const std::string_view name = src_.substr(e + 1, end - (e + 1));
    if (!can_be_raw_ident(name)) return error(b, end, {"`", name, "` cannot be a raw lifetime"});
    out_.push_punct('\'', Spacing::Joint, span(b, b + 1));
    out_.push_ident(name, true, span(b + 1, end));
    pos_ = end;
    return {};
  }

  // `'x'`, `b'x'`; `body` is just past the opening quote.
  Status char_literal(std::size_t b, std::size_t body) {
    const std::size_t n = src_.size();
    std::size_t i = body;
    while (true) {
      if (i >= n) return error(b, n, "unterminated character literal");
      const char ch = src_[i];
      if (ch == '\'') break;
      // Stops at the line's end so that a forgotten quote does not swallow later lines. A newline
      // directly before the closing quote is let through as the character itself.
      if (ch == '\n' && at(i + 1) != '\'') {
        return error(b, i, "unterminated character literal");
      }
      // Steps over an escaped character, so `'\''` ends at its third quote and not at the second.
      i += ch == '\\' ? 2 : 1;
    }
    if (i == body) return error(b, i + 1, "empty character literal");
    // One character must fill the space between the quotes exactly. An escape can span several
    // bytes and is not checked here.
    if (src_[body] != '\\') {
      char32_t cp;
      if (body + decode_utf8(src_, body, cp) != i) {
        return error(b, i + 1, "character literal may only contain one codepoint");
      }
    }
    literal(b, suffix_end(i + 1));
    return {};
  }

  Status number() {
    const std::size_t b = pos_;
    const std::size_t n = src_.size();
    std::size_t i = b;
    const int second = at(b + 1);
    // Prefixed numbers return before the fraction and exponent steps, since `e` is a digit in
    // hexadecimal: `0x1e3` is all digits.
    if (src_[b] == '0' && (second == 'x' || second == 'o' || second == 'b')) {
      i = b + 2;
      bool any = false;
      while (i < n && (src_[i] == '_' ||
                       (second == 'x' ? is_hex_digit(src_[i]) : is_ascii_digit(src_[i])))) {
        // Underscores alone do not count as digits, so `0x_` is an error.
        any = any || src_[i] != '_';
        ++i;
      }
      if (!any) return error(b, i, "no valid digits found for number");
      literal(b, suffix_end(i));
      return {};
    }
    auto digits = [&] {
      while (i < n && (is_ascii_digit(src_[i]) || src_[i] == '_')) ++i;
    };
    digits();
    // The dot belongs to the number only if neither a second dot nor a name follows. `1..2` gives
    // `1` and a range, and `1.max(2)` gives `1` and a method call.
    if (at(i) == '.' && at(i + 1) != '.' && !ident_start_at(i + 1)) {
      ++i;
      if (!is_ascii_digit(static_cast<char>(at(i)))) {
        literal(b, i);  // `1.`: no exponent or suffix may follow
        return {};
      }
      digits();
    }
    // `1e5`, `1e-5` and `1e_5` are exponents. `i` moves only once a digit is found, so without one
    // the `e` starts a suffix, as in `1em`; after a sign, which no suffix can hold, it is an
    // error.
    if (at(i) == 'e' || at(i) == 'E') {
      std::size_t j = i + 1;
      const bool sign = at(j) == '+' || at(j) == '-';
      if (sign) ++j;
      std::size_t k = j;
      while (at(k) == '_') ++k;
      if (is_ascii_digit(static_cast<char>(at(k)))) {
        i = k;
        digits();
      } else if (sign) {
        return error(b, j, "expected at least one digit in exponent");
      }
    }
    literal(b, suffix_end(i));
    return {};
  }

  std::string_view src_;
  SpanMaker mk_;
  TokenBuffer& out_;
  Vec<std::uint32_t>& open_;
  Vec<std::uint32_t> begins_;  // source positions of the groups this text opened
  bool fragment_;
  Edition edition_;
  // How many groups were open when the scan began; separates this text's groups from earlier ones.
  std::size_t base_depth_;
  std::size_t pos_ = 0;
};

Status Lexer::error(std::size_t b, std::size_t e,
                    std::initializer_list<std::string_view> message) const {
  // Callers may pass an end past the text. For `r#` alone, raw_string asks for 0 to 3, and this
  // gives 0 to 2.
  if (e > src_.size()) e = src_.size();
  if (b > e) b = e;
  return Error::at(span(b, e), message);
}

}  // namespace

namespace lexer_detail {

// `open` must index groups of this same `out`. Keep both from one fragment to the next to let
// groups span them.
Status lex_into(std::string_view source, SpanMaker make_span, TokenBuffer& out,
                Vec<std::uint32_t>& open, bool fragment, Edition edition) {
  return Lexer(source, make_span, out, open, fragment, edition).run();
}

}  // namespace lexer_detail

Status lex(std::string_view source, SpanMaker make_span, TokenBuffer& out, Edition edition) {
  // Starts with no open groups and fragment mode off, so every delimiter in `source` must balance
  // within it.
  Vec<std::uint32_t> open;
  return lexer_detail::lex_into(source, make_span, out, open, false, edition);
}

bool is_ident_start(char32_t c) {
  // ASCII is answered without the tables. The underscore is named because it is not in XID_Start.
  if (c < 0x80) return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return is_xid_start(c);
}

bool is_ident_continue(char32_t c) {
  if (c < 0x80) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  return is_xid_continue(c);
}

bool is_valid_ident(std::string_view text) {
  if (text.empty() || text == "_") return false;
  std::size_t i = 0;
  bool first = true;
  while (i < text.size()) {
    char32_t c;
    const std::size_t len = decode_utf8(text, i, c);
    // This text may not have passed the lexer's UTF-8 check, so a decoding failure has to be
    // handled here.
    if (len == 0) return false;
    if (first ? !is_ident_start(c) : !is_ident_continue(c)) return false;
    first = false;
    i += len;
  }
  return true;
}

// Case matters, and the list is the same for every edition: `async` counts even for 2015.
bool is_keyword(std::string_view text) {
  static constexpr std::string_view kKeywords[] = {
      "Self",  "abstract", "as",     "async",  "await",  "become",  "box",      "break",
      "const", "continue", "crate",  "do",     "dyn",    "else",    "enum",     "extern",
      "false", "final",    "fn",     "for",    "if",     "impl",    "in",       "let",
      "loop",  "macro",    "match",  "mod",    "move",   "mut",     "override", "priv",
      "pub",   "ref",      "return", "self",   "static", "struct",  "super",    "trait",
      "true",  "try",      "type",   "typeof", "unsafe", "unsized", "use",      "virtual",
      "where", "while",    "yield"};
  for (const std::string_view keyword : kKeywords) {
    if (keyword == text) return true;
  }
  return false;
}

// Other keywords pass, since `r#fn` is what raw identifiers are for. A lone underscore and the
// empty text already fail is_valid_ident.
bool can_be_raw_ident(std::string_view text) {
  return is_valid_ident(text) && text != "crate" && text != "self" && text != "super" &&
         text != "Self";
}

}  // namespace zelk
