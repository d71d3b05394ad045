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

// Bit 1: an identifier may start with the byte; bit 2: it may go on with it.
constexpr struct IdentBytes {
  std::uint8_t of[256] = {};
  constexpr IdentBytes() {
    for (int c = 0; c < 256; ++c) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      of[c] = static_cast<std::uint8_t>((letter ? 3 : 0) | (c >= '0' && c <= '9' ? 2 : 0));
    }
  }
} kIdentBytes;

bool is_plain_ascii_ident(std::string_view s) {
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
// with this spacing. A joint character must be followed by another
// punctuation character of the run (or be the `'` of a lifetime), since the
// host's lexer makes a character joint only when one follows.
void runnable_trees(const TokenBuffer& out, Span call_site, Scratch& sc) {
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
  not_runnable_from[n] = 0;
  for (std::uint32_t k = n; k-- > 0;) {
    const Token& t = out.tokens[k];
    bool ok = false;
    if (t.span == call_site) {
      const std::string_view text = out.text_of(t);
      switch (t.kind) {
        case TokenKind::Ident:
          ok = is_plain_ascii_ident(text) && (t.raw == 0 || can_be_raw_ident(text));
          break;
        case TokenKind::Literal:
          ok = lexes_as_one_literal(text, sc.lexed);
          break;
        case TokenKind::Punct: {
          const char ch = text.size() == 1 ? text[0] : '\0';
          if (!is_punct_char(ch)) break;
          if (t.spacing == Spacing::Alone) {
            ok = ch != '\'';
            break;
          }
          const std::uint32_t next = k + 1;
          if (ends_here[next] == mark || !run[next]) break;
          const Token& u = out.tokens[next];
          if (ch == '\'') {
            ok = u.kind == TokenKind::Ident && u.raw == 0;
          } else if (u.kind == TokenKind::Punct) {
            const char nch = out.text_of(u)[0];
            ok = nch != '\'' && !(ch == '/' && (nch == '/' || nch == '*'));
          }
          break;
        }
        case TokenKind::Group:
          ok = t.close_span == call_site && t.delim != Delimiter::None &&
               not_runnable_from[k + 1] == not_runnable_from[t.end];
          break;
      }
    }
    run[k] = ok ? 1 : 0;
    not_runnable_from[k] = not_runnable_from[k + 1] + (ok ? 0 : 1);
  }
}

// Fills `sc.by_span` with the input token (identifier, punctuation or
// literal) of each span handle, for finding the output tokens that copy
// one; returns the number of handles it covers (0: no table).
std::uint32_t index_input_spans(const TokenBuffer& input, Scratch& sc) {
  sc.by_span.clear();
  // The bridge numbers spans densely; anything else gets no reuse rather
  // than a huge table.
  Span max_span = 0;
  for (const Token& t : input.tokens) max_span = t.span > max_span ? t.span : max_span;
  if (input.size() == 0 || max_span > 4u * input.size() + 1024u) return 0;
  sc.by_span.assign(std::size_t{max_span} + 1, kNone);
  for (std::uint32_t i = 0; i < input.size(); ++i) {
    if (input.tokens[i].kind != TokenKind::Group) sc.by_span[input.tokens[i].span] = i;
  }
  return max_span + 1;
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
    std::memcpy(at, text + t.text_offset, t.text_length);
    at += t.text_length;
    if (t.kind != TokenKind::Punct || t.spacing == Spacing::Alone) *at++ = ' ';
  }
  return at;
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

// The plan's words: each identifier text and rawness once, found by hash.
// Each word is kept as the identifier it was first seen as.
class Words {
 public:
  Words(const char* text, Scratch& sc) : text_(text), sc_(sc), words_(sc.words) {
    words_.clear();
    if (sc_.slots.empty()) sc_.slots.assign(2 * 256, 0);
    gen_ = sc_.plan;
    take_table();
  }

  // Number of the word of identifier `t`, added if new; kNone if its text is
  // not a plain ASCII identifier the host can make as it stands (non-ASCII
  // text, `$crate`, a raw `self`), which stays an ordinary record.
  std::uint32_t index_of(const Token& t) {
    const char* const s = text_ + t.text_offset;
    for (std::size_t i = hash_ident(s, t.text_length, t.raw) & mask_;; i = (i + 1) & mask_) {
      std::uint32_t* const slot = slots_ + 2 * i;
      if (slot[0] != gen_) {
        const std::string_view text(s, t.text_length);
        if (!is_plain_ascii_ident(text) || (t.raw != 0 && !can_be_raw_ident(text))) return kNone;
        const auto w = static_cast<std::uint32_t>(words_.size());
        slot[0] = gen_;
        slot[1] = w;
        words_.push_back(t);
        // At most half full, so that probes stay short.
        if (2 * words_.size() > mask_) grow();
        return w;
      }
      const std::uint32_t w = slot[1];
      const Token& u = words_[w];
      if (u.raw == t.raw && u.text_length == t.text_length &&
          same_bytes(text_ + u.text_offset, s, t.text_length)) {
        return w;
      }
    }
  }
  const std::vector<Token>& firsts() const { return words_; }

 private:
  // Two entries a slot: the generation, then the word.
  void take_table() {
    slots_ = sc_.slots.data();
    mask_ = sc_.slots.size() / 2 - 1;
  }
  void grow() {
    sc_.slots.assign(2 * sc_.slots.size(), 0);
    take_table();
    for (std::uint32_t w = 0; w < words_.size(); ++w) {
      const Token& u = words_[w];
      std::size_t i = hash_ident(text_ + u.text_offset, u.text_length, u.raw) & mask_;
      while (slots_[2 * i] == gen_) i = (i + 1) & mask_;
      slots_[2 * i] = gen_;
      slots_[2 * i + 1] = w;
    }
  }

  const char* text_;
  Scratch& sc_;
  std::vector<Token>& words_;
  std::uint32_t* slots_ = nullptr;
  std::size_t mask_ = 0;
  std::uint32_t gen_ = 0;
};

}  // namespace

TokenBuffer make_output_plan(TokenBuffer out, const TokenBuffer& input, Span call_site) {
  const std::uint32_t n = out.size();
  // Offsets are 32 bits: the runs' text (at most the tokens' text and four
  // bytes per token more) must fit beside the tokens' own. A plan that might
  // not fit is the plain tokens.
  if (n >= UINT32_MAX / 8 || out.text.size() > (UINT32_MAX - 4 * std::uint64_t{n}) / 2) {
    return out;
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
  const std::uint32_t* run = nullptr;
  if (any_call_site) {
    runnable_trees(out, call_site, sc);
    run = sc.run.data();
  }
  const std::uint32_t spans = index_input_spans(input, sc);
  const std::uint32_t* const by_span = sc.by_span.data();
  const Token* const in_tokens = input.tokens.data();
  const char* const in_text = input.text.data();
  const char* const text = out.text.data();

  // Records are written in place over the tokens: at most one per token, and
  // each once the tokens it stands for are read. The array is cut to size at
  // the end, where the words then go.
  Token* const rec = out.tokens.data();
  std::uint32_t m = 0;  // records written
  Words words(text, sc);
  const auto base = static_cast<std::uint32_t>(out.text.size());
  // The runs' text, written at `runs_at` up to `runs_end` (the bound of
  // the size check above leaves room for it).
  std::string& runs = sc.runs;
  const std::size_t runs_room = run == nullptr ? 0 : out.text.size() + 4 * std::size_t{n};
  if (runs.size() < runs_room) runs.resize(runs_room);
  char* const runs_at = runs.data();
  char* runs_end = runs_at;
  std::uint32_t open_run = kNone;
  // The groups being written, innermost last: plan index, then end in `out`;
  // and the end of the innermost, cached.
  std::vector<std::uint32_t>& open = sc.open;
  open.clear();
  std::uint32_t next_close = kNone;
  for (std::uint32_t k = 0; k < n;) {
    while (next_close <= k) {
      if (open_run != kNone) {
        rec[open_run].text_length =
            base + static_cast<std::uint32_t>(runs_end - runs_at) - rec[open_run].text_offset;
        open_run = kNone;
      }
      open.pop_back();
      rec[open.back()].end = m;
      open.pop_back();
      next_close = open.empty() ? kNone : open.back();
    }
    const Token t = rec[k];
    if (run != nullptr && run[k]) {
      const auto at = base + static_cast<std::uint32_t>(runs_end - runs_at);
      runs_end = write_run_text(out, k, t.end, runs_end, sc.run_open);
      if (open_run == kNone) {
        plan_record(rec[m], kPlanRun, call_site, at, m);
        open_run = m++;
      }
      k = t.end;
      continue;
    }
    if (open_run != kNone) {
      rec[open_run].text_length =
          base + static_cast<std::uint32_t>(runs_end - runs_at) - rec[open_run].text_offset;
      open_run = kNone;
    }
    ++k;
    if (t.kind == TokenKind::Group) {
      rec[m] = t;
      rec[m].end = m + 1;
      open.push_back(m);
      open.push_back(t.end);
      next_close = t.end;
      ++m;
      continue;
    }
    // A copy of the input token its span came from: the same kind, text and
    // rawness or spacing.
    if (t.span < spans) {
      const std::uint32_t i = by_span[t.span];
      if (i != kNone) {
        // Most tokens at an input token's span are other tokens written
        // there: the kind and length tell most apart, so they come first.
        const Token& u = in_tokens[i];
        if (u.kind == t.kind && u.text_length == t.text_length &&
            (t.kind == TokenKind::Ident   ? u.raw == t.raw
             : t.kind == TokenKind::Punct ? u.spacing == t.spacing
                                          : true) &&
            same_bytes(text + t.text_offset, in_text + u.text_offset, t.text_length)) {
          plan_record(rec[m], kPlanInput, t.span, i, m);
          ++m;
          continue;
        }
      }
    }
    const std::uint32_t word = t.kind == TokenKind::Ident ? words.index_of(t) : kNone;
    if (word != kNone) {
      plan_record(rec[m], kPlanWordUse, t.span, word, m);
      ++m;
      continue;
    }
    rec[m] = t;
    rec[m].end = m + 1;
    ++m;
  }
  while (!open.empty()) {
    open.pop_back();
    rec[open.back()].end = m;
    open.pop_back();
  }
  if (open_run != kNone) {
    rec[open_run].text_length =
        base + static_cast<std::uint32_t>(runs_end - runs_at) - rec[open_run].text_offset;
  }
  TokenBuffer plan;
  plan.tokens = std::move(out.tokens);
  plan.tokens.resize(m);
  plan.tokens.reserve(std::size_t{m} + words.firsts().size());
  for (const Token& first : words.firsts()) {
    Token w = first;
    w.kind = static_cast<TokenKind>(kPlanWord);
    w.end = plan.size() + 1;
    plan.tokens.push_back(w);
  }
  plan.text = std::move(out.text);
  plan.text.append(runs_at, static_cast<std::size_t>(runs_end - runs_at));
  trim_scratch(sc);
  return plan;
}

}  // namespace zelk
