// Output plans: which output trees the host lexes as text, which it clones
// from its input, and which it builds one by one. Every pass is linear in the
// number of tokens, whatever the nesting.
#include "lib/output_plan.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer/lexer.hpp"
#include "lexer/rules.hpp"

namespace zelk {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

bool is_plain_ascii_ident(std::string_view s) {
  if (s.empty()) return false;
  auto start = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!start(s[0])) return false;
  for (char c : s.substr(1)) {
    if (!start(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The buffers of one thread's plans, kept from call to call so that a plan
// allocates little beyond what it hands back. Nothing in them outlives the
// call in meaning: each plan sets up what it reads.
struct Scratch {
  std::vector<std::uint8_t> run;        // per output token: its tree can go into a run
  std::vector<std::uint8_t> ends_here;  // per index: some group ends there
  std::vector<std::uint32_t> not_runnable_from;
  std::vector<std::uint32_t> by_span;  // the input token of each span handle
  std::vector<std::uint32_t> open;
  std::vector<std::uint32_t> run_open;
  std::vector<Token> words;
  std::string runs;
  TokenBuffer lexed;
  // The word table: each slot is a generation (high half) and a word
  // number, valid in the current generation only, so no plan clears it.
  std::vector<std::uint64_t> slots;
  std::uint32_t generation = 0;
};

thread_local Scratch scratch;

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
  // A token is the last of its group where a group ends just after it: the
  // innermost group holding it then ends there too.
  sc.ends_here.assign(std::size_t{n} + 1, 0);
  sc.ends_here[n] = 1;
  for (const Token& t : out.tokens) {
    if (t.kind == TokenKind::Group) sc.ends_here[t.end] = 1;
  }
  sc.run.assign(n, 0);
  sc.not_runnable_from.assign(std::size_t{n} + 1, 0);  // count in [k, n)
  std::uint8_t* const run = sc.run.data();
  std::uint32_t* const not_runnable_from = sc.not_runnable_from.data();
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
          if (sc.ends_here[next] || !run[next]) break;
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

bool same_token(const TokenBuffer& a, const Token& x, const TokenBuffer& b, const Token& y) {
  if (x.kind != y.kind || a.text_of(x) != b.text_of(y)) return false;
  switch (x.kind) {
    case TokenKind::Ident:
      return x.raw == y.raw;
    case TokenKind::Punct:
      return x.spacing == y.spacing;
    case TokenKind::Literal:
      return true;
    case TokenKind::Group:
      break;
  }
  return false;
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

// [begin, end) is whole trees, so every group opened in it ends by `end`.
void append_run_text(const TokenBuffer& out, std::uint32_t begin, std::uint32_t end,
                     std::string& text, std::vector<std::uint32_t>& open) {
  open.clear();  // indices of the groups being written
  for (std::uint32_t k = begin;; ++k) {
    while (!open.empty() && out.tokens[open.back()].end == k) {
      text += close_char(out.tokens[open.back()].delim);
      text += ' ';
      open.pop_back();
    }
    if (k == end) break;
    const Token& t = out.tokens[k];
    switch (t.kind) {
      case TokenKind::Group:
        text += open_char(t.delim);
        text += ' ';
        open.push_back(k);
        continue;
      case TokenKind::Ident:
        if (t.raw != 0) text += "r#";
        break;
      case TokenKind::Punct:
      case TokenKind::Literal:
        break;
    }
    text += out.text_of(t);
    if (t.kind != TokenKind::Punct || t.spacing == Spacing::Alone) text += ' ';
  }
}

// The plan's words: each identifier text and rawness once, found by a hash
// over the whole text (names alike in length and ends, as generated ones
// are, must not pile up in one chain). Each word is kept as the identifier
// it was first seen as.
class Words {
 public:
  Words(const char* text, Scratch& sc) : text_(text), sc_(sc), words_(sc.words) {
    words_.clear();
    // A new generation empties the table; when the counter wraps, the
    // table is cleared for real.
    if (sc_.slots.empty() || ++sc_.generation == 0) {
      sc_.slots.assign(sc_.slots.empty() ? 256 : sc_.slots.size(), 0);
      sc_.generation = 1;
    }
  }

  // Number of the word of identifier `t`, added if new; kNone if its text is
  // not a plain ASCII identifier the host can make as it stands (non-ASCII
  // text, `$crate`, a raw `self`), which stays an ordinary record.
  std::uint32_t index_of(const Token& t) {
    if (sc_.slots.size() < 2 * (words_.size() + 1)) grow();
    const std::size_t mask = sc_.slots.size() - 1;
    const std::uint64_t gen = generation_bits();
    for (std::size_t s = slot_of(t) & mask;; s = (s + 1) & mask) {
      const std::uint64_t slot = sc_.slots[s];
      if ((slot & kGenerationMask) != gen) {
        const std::string_view text(text_ + t.text_offset, t.text_length);
        if (!is_plain_ascii_ident(text) || (t.raw != 0 && !can_be_raw_ident(text))) return kNone;
        const auto w = static_cast<std::uint32_t>(words_.size());
        sc_.slots[s] = gen | w;
        words_.push_back(t);
        return w;
      }
      const auto w = static_cast<std::uint32_t>(slot);
      const Token& u = words_[w];
      if (u.raw == t.raw && u.text_length == t.text_length &&
          std::memcmp(text_ + u.text_offset, text_ + t.text_offset, t.text_length) == 0) {
        return w;
      }
    }
  }
  const std::vector<Token>& firsts() const { return words_; }

 private:
  static constexpr std::uint64_t kGenerationMask = ~std::uint64_t{UINT32_MAX};

  std::uint64_t generation_bits() const { return std::uint64_t{sc_.generation} << 32; }

  // Eight bytes at a time, each step mixed in by a multiply.
  std::size_t slot_of(const Token& t) const {
    const char* s = text_ + t.text_offset;
    const std::uint32_t length = t.text_length;
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (std::uint64_t{length} << 1) ^ t.raw;
    for (std::uint32_t i = 0; i < length; i += 8) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, s + i, length - i < 8 ? length - i : 8);
      h = (h ^ chunk) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    return static_cast<std::size_t>((h * 0xC4CEB9FE1A85EC53ull) >> 32);
  }
  void grow() {
    std::vector<std::uint64_t>& slots = sc_.slots;
    slots.assign(2 * slots.size(), 0);
    const std::size_t mask = slots.size() - 1;
    const std::uint64_t gen = generation_bits();
    for (std::uint32_t w = 0; w < words_.size(); ++w) {
      std::size_t s = slot_of(words_[w]) & mask;
      while ((slots[s] & kGenerationMask) == gen) s = (s + 1) & mask;
      slots[s] = gen | w;
    }
  }

  const char* text_;
  Scratch& sc_;
  std::vector<Token>& words_;
};

}  // namespace

TokenBuffer make_output_plan(TokenBuffer out, const TokenBuffer& input, Span call_site) {
  const std::uint32_t n = out.size();
  // Offsets are 32 bits: the runs' text (at most the tokens' text and four
  // bytes per token more) must fit beside the tokens' own, and the records
  // and words must be countable. A plan that might not fit is the plain
  // tokens.
  if (out.text.size() > (UINT32_MAX - 4 * std::uint64_t{n}) / 2 || n >= UINT32_MAX / 2) {
    return out;
  }
  Scratch& sc = scratch;
  // Most outputs of a derive carry the call site somewhere; the ones that
  // do not (FromRef's) skip the run analysis.
  bool any_call_site = false;
  for (const Token& t : out.tokens) any_call_site |= t.span == call_site;
  if (any_call_site) {
    runnable_trees(out, call_site, sc);
  } else {
    sc.run.assign(n, 0);
  }
  const std::uint8_t* const run = sc.run.data();
  const std::uint32_t spans = index_input_spans(input, sc);
  const std::uint32_t* const by_span = sc.by_span.data();

  // Records are written in place over the tokens: at most one per token, and
  // each once the tokens it stands for are read. The array is cut to size at
  // the end, where the words then go.
  Token* const rec = out.tokens.data();
  std::uint32_t m = 0;  // records written
  Words words(out.text.data(), sc);
  const auto base = static_cast<std::uint32_t>(out.text.size());
  std::string& runs = sc.runs;
  runs.clear();
  std::uint32_t open_run = kNone;
  auto flush = [&] {
    if (open_run == kNone) return;
    Token& r = rec[open_run];
    r.text_length = base + static_cast<std::uint32_t>(runs.size()) - r.text_offset;
    open_run = kNone;
  };
  // The groups being written, innermost last: plan index, then end in `out`.
  std::vector<std::uint32_t>& open = sc.open;
  open.clear();
  auto close_groups_ending_at = [&](std::uint32_t k) {
    while (!open.empty() && open.back() <= k) {
      flush();
      open.pop_back();
      rec[open.back()].end = m;
      open.pop_back();
    }
  };
  for (std::uint32_t k = 0; k < n;) {
    close_groups_ending_at(k);
    const Token t = out.tokens[k];
    if (run[k]) {
      const auto at = base + static_cast<std::uint32_t>(runs.size());
      append_run_text(out, k, t.end, runs, sc.run_open);
      if (open_run == kNone) {
        Token& r = rec[m] = Token{};
        r.kind = static_cast<TokenKind>(kPlanRun);
        r.span = call_site;
        r.close_span = call_site;
        r.text_offset = at;
        r.end = m + 1;
        open_run = m++;
      }
      k = t.end;
      continue;
    }
    flush();
    if (t.kind != TokenKind::Group && t.span < spans) {
      const std::uint32_t i = by_span[t.span];
      if (i != kNone && same_token(out, t, input, input.tokens[i])) {
        Token& r = rec[m] = Token{};
        r.kind = static_cast<TokenKind>(kPlanInput);
        r.span = t.span;
        r.close_span = t.span;
        r.text_offset = i;
        r.end = ++m;
        ++k;
        continue;
      }
    }
    const std::uint32_t word = t.kind == TokenKind::Ident ? words.index_of(t) : kNone;
    if (word != kNone) {
      Token& r = rec[m] = Token{};
      r.kind = static_cast<TokenKind>(kPlanWordUse);
      r.span = t.span;
      r.close_span = t.span;
      r.text_offset = word;
      r.end = ++m;
      ++k;
      continue;
    }
    rec[m] = t;
    rec[m].end = m + 1;
    if (t.kind == TokenKind::Group) {
      open.push_back(m);
      open.push_back(t.end);
    }
    ++m;
    ++k;
  }
  close_groups_ending_at(n);
  flush();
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
  plan.text += runs;
  return plan;
}

}  // namespace zelk
