// Output plans: which output trees the host lexes as text, which it clones
// from its input, and which it builds one by one. Every pass is linear in the
// number of tokens, whatever the nesting.
#include "lib/output_plan.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "lexer/lexer.hpp"
#include "lexer/rules.hpp"

namespace zelk {
namespace {

// A plan-only record at index `at`: its kind, its span and the number it
// carries in text_offset (run text, input record or word).
inline void plan_record(Token& r, std::uint8_t kind, Span span, std::uint32_t number,
                        std::uint32_t at) {
  r = Token{};
  r.kind = static_cast<TokenKind>(kind);
  r.span = span;
  r.close_span = span;
  r.text_offset = number;
  r.end = at + 1;
}

constexpr std::uint32_t kNone = UINT32_MAX;

// The passes stay functions of their own (each called once, the compiler
// would merge them into one, at a cost to the core's compile out of all
// proportion); the record writer is inlined into both of its loops, where
// a call per token would cost more than its body.
#if defined(__GNUC__)
#define ZELK_PLAN_NOINLINE __attribute__((noinline))
#define ZELK_PLAN_INLINE inline __attribute__((always_inline))
#else
#define ZELK_PLAN_NOINLINE
#define ZELK_PLAN_INLINE inline
#endif

// Bit 1: an identifier may start with the byte; bit 2: it may go on with
// it; bit 4: it is a punctuation character (those of the lexer's
// is_punct_char, here in a table the run analysis reads without a call).
constexpr struct IdentBytes {
  std::uint8_t of[256] = {};
  constexpr IdentBytes() {
    for (int c = 0; c < 256; ++c) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      of[c] = static_cast<std::uint8_t>((letter ? 3 : 0) | (c >= '0' && c <= '9' ? 2 : 0));
    }
    for (const char* p = "=<>!~+-*/%^&|@.,;:#$?'"; *p != 0; ++p) {
      of[static_cast<unsigned char>(*p)] = 4;
    }
  }
} kIdentBytes;

inline bool is_plain_ascii_ident(std::string_view s) {
  if (s.empty() || !(kIdentBytes.of[static_cast<unsigned char>(s[0])] & 1)) return false;
  std::uint8_t all = 2;
  for (std::size_t i = 1; i < s.size(); ++i)
    all &= kIdentBytes.of[static_cast<unsigned char>(s[i])];
  return all != 0;
}

// The buffers of one thread's plans, kept from call to call so that a plan
// allocates little beyond what it hands back. Nothing in them outlives the
// call in meaning: each plan sets up what it reads.
struct Scratch {
  // Containers of types the core already has (each new one costs every
  // build of the core).
  std::vector<std::uint32_t> run;        // per output token: its tree can go into a run
  std::vector<std::uint32_t> ends_here;  // per index: `plan` where a group ends there
  std::vector<std::uint32_t> not_runnable_from;
  std::vector<std::uint32_t> by_span;  // the input token of each span handle
  std::vector<std::uint32_t> open;
  std::vector<std::uint32_t> run_open;
  std::vector<Token> words;
  std::string runs;
  TokenBuffer lexed;
  // The word table: each slot is a plan number and a word number, valid
  // in that plan only, so that no plan clears it.
  std::vector<std::uint32_t> slots;
  std::uint32_t plan = 0;  // this plan's number, from 1
};

thread_local Scratch scratch;

// Storage beyond an ordinary output's is released after the plan, so that a
// thread does not keep a huge item's buffers for the rest of its life (the
// marks of a released table start again from zero, which no plan uses).
void trim_scratch(Scratch& sc) {
  constexpr std::size_t kKept = std::size_t{1} << 16;
  const auto drop = [](auto& v) {
    if (v.capacity() > kKept) std::decay_t<decltype(v)>().swap(v);
  };
  drop(sc.run);
  drop(sc.ends_here);
  drop(sc.not_runnable_from);
  drop(sc.by_span);
  drop(sc.open);
  drop(sc.run_open);
  drop(sc.words);
  drop(sc.runs);
  drop(sc.lexed.tokens);
  drop(sc.lexed.text);
  drop(sc.slots);
}

// The host's lexer must read the text back as this one literal: a negative
// number, say, would come back as `-` and a literal.
bool lexes_as_one_literal(std::string_view text, TokenBuffer& lexed) {
  if (text.empty() || text[0] == '-') return false;
  lexed.tokens.clear();
  lexed.text.clear();
  Status st = lex(
      text, [](std::uint32_t, std::uint32_t) { return Span{0}; }, lexed);
  return st.ok() && lexed.size() == 1 && lexed.tokens[0].kind == TokenKind::Literal &&
         lexed.text_of(0) == text;
}

// Whether each tree can go into a run (into `sc.run`): call-site spans
// throughout, and text that the host lexes back into exactly these tokens
// with this spacing. Returns whether any tree can. A joint character must be followed by another
// punctuation character of the run (or be the `'` of a lifetime), since the
// host's lexer makes a character joint only when one follows.
ZELK_PLAN_NOINLINE bool runnable_trees(const TokenBuffer& out, Span call_site, Scratch& sc) {
  const std::uint32_t n = out.size();
  // The arrays only grow: the marks are this plan's number, and the passes
  // below write every other entry before they read it. A token is the last
  // of its group where a group ends just after it (the innermost group
  // holding it then ends there too).
  if (sc.ends_here.size() <= n) sc.ends_here.resize(std::size_t{n} + 1);
  if (sc.run.size() < n) sc.run.resize(n);
  if (sc.not_runnable_from.size() <= n) sc.not_runnable_from.resize(std::size_t{n} + 1);
  std::uint32_t* const ends_here = sc.ends_here.data();
  const std::uint32_t mark = sc.plan;
  ends_here[n] = mark;
  for (const Token& t : out.tokens) {
    if (t.kind == TokenKind::Group) ends_here[t.end] = mark;
  }
  std::uint32_t* const run = sc.run.data();
  std::uint32_t* const not_runnable_from = sc.not_runnable_from.data();  // count in [k, n)
  const Token* const tokens = out.tokens.data();
  const char* const text = out.text.data();
  std::uint32_t not_runnable = 0;  // in [k + 1, n)
  not_runnable_from[n] = 0;
  for (std::uint32_t k = n; k-- > 0;) {
    const Token& t = tokens[k];
    bool ok = false;
    if (t.span == call_site) {
      const std::string_view token_text(text + t.text_offset, t.text_length);
      switch (t.kind) {
        case TokenKind::Ident:
          ok = is_plain_ascii_ident(token_text) && (t.raw == 0 || can_be_raw_ident(token_text));
          break;
        case TokenKind::Literal:
          ok = lexes_as_one_literal(token_text, sc.lexed);
          break;
        case TokenKind::Punct: {
          const char ch = t.text_length == 1 ? token_text[0] : '\0';
          if (!(kIdentBytes.of[static_cast<unsigned char>(ch)] & 4)) break;
          if (t.spacing == Spacing::Alone) {
            ok = ch != '\'';
            break;
          }
          const std::uint32_t next = k + 1;
          if (ends_here[next] == mark || !run[next]) break;
          const Token& u = tokens[next];
          if (ch == '\'') {
            ok = u.kind == TokenKind::Ident && u.raw == 0;
          } else if (u.kind == TokenKind::Punct) {
            const char nch = text[u.text_offset];
            ok = nch != '\'' && !(ch == '/' && (nch == '/' || nch == '*'));
          }
          break;
        }
        case TokenKind::Group:
          ok = t.close_span == call_site && t.delim != Delimiter::None &&
               not_runnable == not_runnable_from[t.end];
          break;
      }
    }
    not_runnable += ok ? 0 : 1;
    run[k] = ok ? 1 : 0;
    not_runnable_from[k] = not_runnable;
  }
  return not_runnable_from[0] != n;
}

// Fills `sc.by_span` with the input token (identifier, punctuation or
// literal) of each span handle, for finding the output tokens that copy
// one; returns the number of handles it covers (0: no table).
std::uint32_t index_input_spans(const TokenBuffer& input, Scratch& sc) {
  const Token* const tokens = input.tokens.data();
  const std::uint32_t count = input.size();
  // The bridge numbers spans densely; anything else gets no reuse rather
  // than a huge table.
  Span max_span = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    max_span = tokens[i].span > max_span ? tokens[i].span : max_span;
  }
  if (count == 0 || max_span > 4u * count + 1024u) return 0;
  const std::size_t size = std::size_t{max_span} + 1;
  if (sc.by_span.size() < size) sc.by_span.resize(size);
  std::uint32_t* const by_span = sc.by_span.data();
  static_assert(kNone == UINT32_MAX, "kNone is all one bits");
  std::memset(by_span, 0xFF, size * sizeof(std::uint32_t));
  for (std::uint32_t i = 0; i < count; ++i) {
    if (tokens[i].kind != TokenKind::Group) by_span[tokens[i].span] = i;
  }
  return max_span + 1;
}

// Pieces of text, loaded with fixed sizes (a copy of a fixed size compiles
// to one load; one of a varying size is a call).
inline std::uint64_t load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline std::uint32_t load4(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store8(char* p, std::uint64_t v) {
  std::memcpy(p, &v, 8);
}
inline void store4(char* p, std::uint32_t v) {
  std::memcpy(p, &v, 4);
}

// Copies [from, from + n) to `to`, in pieces of fixed sizes that overlap
// where n is not a multiple of theirs (the text of a token is short).
inline void copy_text(char* to, const char* from, std::uint32_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(to, from, n);
      return;
    }
    const std::uint64_t head = load8(from);
    store8(to + n - 8, load8(from + n - 8));
    store8(to, head);
  } else if (n >= 4) {
    const std::uint32_t head = load4(from);
    store4(to + n - 4, load4(from + n - 4));
    store4(to, head);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// Writes the text of [begin, end), whole trees, at `at` (room for its
// tokens' text and four bytes per token); returns the end of what it wrote.
char* write_run_text(const TokenBuffer& out, std::uint32_t begin, std::uint32_t end, char* at,
                     std::vector<std::uint32_t>& open) {
  open.clear();  // indices of the groups being written
  const Token* const tokens = out.tokens.data();
  const char* const text = out.text.data();
  for (std::uint32_t k = begin;; ++k) {
    while (!open.empty() && tokens[open.back()].end == k) {
      *at++ = close_char(tokens[open.back()].delim);
      *at++ = ' ';
      open.pop_back();
    }
    if (k == end) break;
    const Token& t = tokens[k];
    switch (t.kind) {
      case TokenKind::Group:
        *at++ = open_char(t.delim);
        *at++ = ' ';
        open.push_back(k);
        continue;
      case TokenKind::Ident:
        if (t.raw != 0) {
          *at++ = 'r';
          *at++ = '#';
        }
        break;
      case TokenKind::Punct:
      case TokenKind::Literal:
        break;
    }
    copy_text(at, text + t.text_offset, t.text_length);
    at += t.text_length;
    if (t.kind != TokenKind::Punct || t.spacing == Spacing::Alone) *at++ = ' ';
  }
  return at;
}

// Whether [a, a + n) and [b, b + n) hold the same bytes. The pieces compared
// overlap where n is not a multiple of their size, and cover every byte.
inline bool same_bytes(const char* a, const char* b, std::uint32_t n) {
  if (n >= 8) {
    for (std::uint32_t i = 0; i + 8 < n; i += 8) {
      if (load8(a + i) != load8(b + i)) return false;
    }
    return load8(a + n - 8) == load8(b + n - 8);
  }
  if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  if (n == 0) return true;
  return a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1];
}

inline std::uint64_t mix(std::uint64_t h) {
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 32);
}

// A hash of every byte of an identifier's text, and of its rawness: names
// alike in length and ends, as generated ones are, must not pile up in one
// chain. The same pieces as same_bytes.
inline std::uint32_t hash_ident(const char* s, std::uint32_t n, std::uint8_t raw) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (std::uint64_t{n} << 1) ^ raw;
  if (n >= 8) {
    for (std::uint32_t i = 0; i + 8 < n; i += 8) h = mix(h ^ load8(s + i));
    h = mix(h ^ load8(s + n - 8));
  } else if (n >= 4) {
    h = mix(h ^ load4(s) ^ (std::uint64_t{load4(s + n - 4)} << 32));
  } else if (n > 0) {
    const auto byte = [s](std::uint32_t i) {
      return std::uint64_t{static_cast<unsigned char>(s[i])};
    };
    h = mix(h ^ byte(0) ^ (byte(n / 2) << 8) ^ (byte(n - 1) << 16));
  }
  return static_cast<std::uint32_t>((h * 0xC4CEB9FE1A85EC53ull) >> 32);
}

// A word key's length class (the length up to eight, else 0), spread over
// the top bits of the bytes of its last piece.
constexpr struct LengthBits {
  std::uint32_t of[9] = {};
  constexpr LengthBits() {
    for (std::uint32_t c = 0; c < 9; ++c) {
      of[c] = (c & 1) << 7 | (c & 2) << 14 | (c & 4) << 21 | (c & 8) << 28;
    }
  }
} kLengthBits;

// The plan's words: each identifier text and rawness once, found by hash.
// Each word is kept as the identifier it was first seen as.
//
// A slot holds a key of the text: for up to eight bytes its first and last
// four bytes (for fewer than four, the first, middle and last), which then
// are the whole text. Plain ASCII has no byte over 0x7F, so the top bits of
// the key's bytes are free to carry the length (0 above eight bytes, whose
// text is then compared in full) and the rawness: a key of a short text is
// the identifier, and one compare finds it.
class Words {
 public:
  // Room for `most` words.
  Words(const char* text, Scratch& sc, std::uint32_t most) : text_(text), sc_(sc) {
    if (sc_.words.size() < most) sc_.words.resize(most);
    words_ = sc_.words.data();
    if (sc_.slots.empty()) sc_.slots.assign(kEntries * 256, 0);
    gen_ = sc_.plan;
    take_table();
  }

  // Number of the word of identifier `t`, added if new; kNone if its text is
  // not a plain ASCII identifier the host can make as it stands (non-ASCII
  // text, `$crate`, a raw `self`), which stays an ordinary record.
  std::uint32_t index_of(const Token& t) {
    Key key;
    if (!key_of(t, key)) return kNone;
    for (std::size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
      std::uint32_t* const slot = slots_ + kEntries * i;
      if (slot[0] != gen_) return add(t, key.lo, key.hi, slot);
      if (slot[2] == key.lo && slot[3] == key.hi) {
        const std::uint32_t w = slot[1];
        if (t.text_length <= 8) return w;
        const Token& u = words_[w];
        if (u.text_length == t.text_length &&
            same_bytes(text_ + u.text_offset, text_ + t.text_offset, t.text_length)) {
          return w;
        }
      }
    }
  }
  Token* firsts() const { return words_; }
  std::uint32_t count() const { return count_; }

 private:
  // A slot: the generation, the word, then the key.
  static constexpr std::size_t kEntries = 4;
  struct Key {
    std::uint32_t lo, hi, hash;
  };

  // False for text that cannot be a plain ASCII identifier.
  inline bool key_of(const Token& t, Key& key) const {
    const std::uint32_t n = t.text_length;
    const char* const s = text_ + t.text_offset;
    if (n >= 4) {
      key.lo = load4(s);
      key.hi = load4(s + n - 4);
    } else if (n > 0) {
      const auto byte = [s](std::uint32_t i) {
        return std::uint32_t{static_cast<unsigned char>(s[i])};
      };
      key.lo = byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
      key.hi = 0;
    } else {
      return false;
    }
    if (((key.lo | key.hi) & 0x80808080u) != 0) return false;
    key.lo |= std::uint32_t{t.raw != 0} << 7;
    if (n <= 8) {
      key.hi |= kLengthBits.of[n];
      const std::uint64_t k = std::uint64_t{key.hi} << 32 | key.lo;
      key.hash = static_cast<std::uint32_t>((k * 0x9E3779B97F4A7C15ull) >> 32);
    } else {
      key.hash = hash_ident(s, n, t.raw);
    }
    return true;
  }

  // Adds `t` at free slot `slot` if its text can be a word.
  ZELK_PLAN_NOINLINE std::uint32_t add(const Token& t, std::uint32_t lo, std::uint32_t hi,
                                       std::uint32_t* slot) {
    const std::string_view text(text_ + t.text_offset, t.text_length);
    if (!is_plain_ascii_ident(text) || (t.raw != 0 && !can_be_raw_ident(text))) return kNone;
    const std::uint32_t w = count_++;
    slot[0] = gen_;
    slot[1] = w;
    slot[2] = lo;
    slot[3] = hi;
    words_[w] = t;
    // At most half full, so that probes stay short.
    if (2 * count_ > mask_) grow();
    return w;
  }

  void take_table() {
    slots_ = sc_.slots.data();
    mask_ = sc_.slots.size() / kEntries - 1;
  }
  void grow() {
    sc_.slots.assign(2 * sc_.slots.size(), 0);
    take_table();
    for (std::uint32_t w = 0; w < count_; ++w) {
      Key key{};
      key_of(words_[w], key);  // true: the word was taken
      std::size_t i = key.hash & mask_;
      while (slots_[kEntries * i] == gen_) i = (i + 1) & mask_;
      std::uint32_t* const slot = slots_ + kEntries * i;
      slot[0] = gen_;
      slot[1] = w;
      slot[2] = key.lo;
      slot[3] = key.hi;
    }
  }

  const char* text_;
  Scratch& sc_;
  Token* words_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint32_t* slots_ = nullptr;
  std::size_t mask_ = 0;
  std::uint32_t gen_ = 0;
};

// The input tokens by span, for finding output tokens that copy one.
struct InputBySpan {
  const std::uint32_t* by_span;
  std::uint32_t spans;  // handles covered
  const Token* tokens;
  const char* text;
};

// Writes the record of token `t` (no group), `at` in the plan, into `r`,
// which may be `t` itself: a copy of an input token, a use of a word, or
// the token as it stands.
ZELK_PLAN_INLINE void plan_token(const Token& t, Token& r, std::uint32_t at, const char* text,
                                 const InputBySpan& in, Words& words) {
  const TokenKind kind = t.kind;
  const Span span = t.span;
  // A copy of the input token its span came from: the same kind, text and
  // rawness or spacing.
  if (span < in.spans) {
    const std::uint32_t i = in.by_span[span];
    if (i != kNone) {
      // Most tokens at an input token's span are other tokens written
      // there: the kind and length tell most apart, so they come first.
      const Token& u = in.tokens[i];
      if (u.kind == kind && u.text_length == t.text_length &&
          (kind == TokenKind::Ident   ? u.raw == t.raw
           : kind == TokenKind::Punct ? u.spacing == t.spacing
                                      : true) &&
          same_bytes(text + t.text_offset, in.text + u.text_offset, t.text_length)) {
        plan_record(r, kPlanInput, span, i, at);
        return;
      }
    }
  }
  if (kind == TokenKind::Ident) {
    const std::uint32_t word = words.index_of(t);
    if (word != kNone) {
      plan_record(r, kPlanWordUse, span, word, at);
      return;
    }
  }
  if (&r != &t) {
    r = t;
    r.end = at + 1;
  }
}

// The records of an output with no runs: each in place of its token (a
// group's record is its token).
ZELK_PLAN_NOINLINE void plan_in_place(TokenBuffer& out, const InputBySpan& in, Words& words) {
  Token* const rec = out.tokens.data();
  const char* const text = out.text.data();
  const std::uint32_t n = out.size();
  for (std::uint32_t k = 0; k < n; ++k) {
    if (rec[k].kind != TokenKind::Group) plan_token(rec[k], rec[k], k, text, in, words);
  }
}

// The records of an output with runs, written over the tokens (each once
// the tokens it stands for are read): the runnable trees (`run`) in runs,
// whose text goes to `sc.runs` (at offset `base` on in the plan). Returns
// the number of records; `runs_size` is set to the size of the runs' text.
ZELK_PLAN_NOINLINE std::uint32_t plan_with_runs(TokenBuffer& out, Span call_site,
                                                const std::uint32_t* run, const InputBySpan& in,
                                                Words& words, Scratch& sc, std::size_t& runs_size) {
  const std::uint32_t n = out.size();
  Token* const rec = out.tokens.data();
  const char* const text = out.text.data();
  const auto base = static_cast<std::uint32_t>(out.text.size());
  char* const runs_at = sc.runs.data();
  char* runs_end = runs_at;
  // The groups being written, innermost last: plan index, then end in `out`
  // (two entries a group, at most one group a token); and the end of the
  // innermost, cached.
  if (sc.open.size() < 2 * std::size_t{n}) sc.open.resize(2 * std::size_t{n});
  std::uint32_t* const open = sc.open.data();
  std::uint32_t depth = 0;  // entries of `open` in use
  std::uint32_t next_close = kNone;
  std::uint32_t m = 0;  // records written
  for (std::uint32_t k = 0; k < n;) {
    while (next_close <= k) {
      depth -= 2;
      rec[open[depth]].end = m;
      next_close = depth == 0 ? kNone : open[depth - 1];
    }
    if (run[k]) {
      // One run: the runnable trees from here up to the first that is not,
      // or to the end of the innermost group. Its record goes in once its
      // tokens are read.
      const std::uint32_t stop = next_close < n ? next_close : n;
      const auto at = base + static_cast<std::uint32_t>(runs_end - runs_at);
      do {
        const std::uint32_t tree_end = rec[k].end;
        runs_end = write_run_text(out, k, tree_end, runs_end, sc.run_open);
        k = tree_end;
      } while (k < stop && run[k]);
      plan_record(rec[m], kPlanRun, call_site, at, m);
      rec[m].text_length = base + static_cast<std::uint32_t>(runs_end - runs_at) - at;
      ++m;
      continue;
    }
    const Token& t = rec[k];
    if (t.kind == TokenKind::Group) {
      const std::uint32_t end = t.end;
      if (m != k) rec[m] = t;
      open[depth] = m;
      open[depth + 1] = end;
      depth += 2;
      next_close = end;
    } else {
      plan_token(t, rec[m], m, text, in, words);
    }
    ++m;
    ++k;
  }
  while (depth > 0) {
    depth -= 2;
    rec[open[depth]].end = m;
  }
  runs_size = static_cast<std::size_t>(runs_end - runs_at);
  return m;
}

}  // namespace

ZELK_PLAN_NOINLINE PlanPieces make_plan_in_place(TokenBuffer& out, const TokenBuffer& input,
                                                 Span call_site) {
  const std::uint32_t n = out.size();
  // Offsets are 32 bits: the runs' text (at most the tokens' text and four
  // bytes per token more) must fit beside the tokens' own. A plan that might
  // not fit is the plain tokens.
  if (n >= UINT32_MAX / 8 || out.text.size() > (UINT32_MAX - 4 * std::uint64_t{n}) / 2) {
    return PlanPieces{n, nullptr, 0, nullptr, 0};
  }
  Scratch& sc = scratch;
  // A new number tells this plan's marks from those of earlier plans; when
  // it wraps, the marks are cleared for real.
  if (++sc.plan == 0) {
    sc.slots.assign(sc.slots.size(), 0);
    sc.ends_here.assign(sc.ends_here.size(), 0);
    sc.plan = 1;
  }
  // Most outputs of a derive carry the call site somewhere; the ones that
  // do not (FromRef's) skip the run analysis.
  bool any_call_site = false;
  for (const Token& t : out.tokens) {
    if (t.span == call_site) {
      any_call_site = true;
      break;
    }
  }
  const bool any_run = any_call_site && runnable_trees(out, call_site, sc);
  const std::uint32_t spans = index_input_spans(input, sc);
  const InputBySpan in{sc.by_span.data(), spans, input.tokens.data(), input.text.data()};
  Words words(out.text.data(), sc, n);
  std::uint32_t m = n;  // records
  std::size_t runs_size = 0;
  if (any_run) {
    // Room for the runs' text (the bound of the size check above leaves
    // room for it in the plan).
    const std::size_t runs_room = out.text.size() + 4 * std::size_t{n};
    if (sc.runs.size() < runs_room) sc.runs.resize(runs_room);
    m = plan_with_runs(out, call_site, sc.run.data(), in, words, sc, runs_size);
  } else {
    plan_in_place(out, in, words);
  }
  // The words, made records of the plan where they stand.
  Token* const firsts = words.firsts();
  for (std::uint32_t w = 0; w < words.count(); ++w) {
    firsts[w].kind = static_cast<TokenKind>(kPlanWord);
    firsts[w].end = m + w + 1;
  }
  return PlanPieces{m, firsts, words.count(), sc.runs.data(), runs_size};
}

void release_plan_scratch() {
  trim_scratch(scratch);
}

TokenBuffer make_output_plan(TokenBuffer out, const TokenBuffer& input, Span call_site) {
  const PlanPieces pieces = make_plan_in_place(out, input, call_site);
  TokenBuffer plan;
  plan.tokens = std::move(out.tokens);
  plan.tokens.resize(pieces.trees);
  plan.tokens.reserve(std::size_t{pieces.trees} + pieces.word_count);
  for (std::uint32_t w = 0; w < pieces.word_count; ++w) plan.tokens.push_back(pieces.words[w]);
  plan.text = std::move(out.text);
  plan.text.append(pieces.runs, pieces.runs_size);
  release_plan_scratch();
  return plan;
}

}  // namespace zelk
