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

// The host's lexer must read the text back as this one literal: a negative
// number, say, would come back as `-` and a literal.
bool lexes_as_one_literal(std::string_view text) {
  if (text.empty() || text[0] == '-') return false;
  TokenBuffer lexed;
  Status st = lex(
      text, [](std::uint32_t, std::uint32_t) { return Span{0}; }, lexed);
  return st.ok() && lexed.size() == 1 && lexed.tokens[0].kind == TokenKind::Literal &&
         lexed.text_of(0) == text;
}

// Index past the innermost group holding each token (the buffer's size at
// the top level).
std::vector<std::uint32_t> parent_ends(const TokenBuffer& out) {
  std::vector<std::uint32_t> parent(out.size());
  std::vector<std::uint32_t> open;
  for (std::uint32_t k = 0; k < out.size(); ++k) {
    while (!open.empty() && open.back() == k) open.pop_back();
    parent[k] = open.empty() ? out.size() : open.back();
    if (out.tokens[k].kind == TokenKind::Group) open.push_back(out.tokens[k].end);
  }
  return parent;
}

// Whether each tree can go into a run: call-site spans throughout, and text
// that the host lexes back into exactly these tokens with this spacing. A
// joint character must be followed by another punctuation character of the
// run (or be the `'` of a lifetime), since the host's lexer makes a
// character joint only when one follows.
std::vector<std::uint32_t> runnable_trees(const TokenBuffer& out, Span call_site) {
  const std::uint32_t n = out.size();
  const std::vector<std::uint32_t> parent = parent_ends(out);
  std::vector<std::uint32_t> run(n, 0);
  std::vector<std::uint32_t> not_runnable_from(n + 1, 0);  // count in [k, n)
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
          ok = lexes_as_one_literal(text);
          break;
        case TokenKind::Punct: {
          const char ch = text.size() == 1 ? text[0] : '\0';
          if (!is_punct_char(ch)) break;
          if (t.spacing == Spacing::Alone) {
            ok = ch != '\'';
            break;
          }
          const std::uint32_t next = k + 1;
          if (next >= parent[k] || !run[next]) break;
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
  return run;
}

bool same_token(const TokenBuffer& a, std::uint32_t i, const TokenBuffer& b, std::uint32_t j) {
  const Token& x = a.tokens[i];
  const Token& y = b.tokens[j];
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

// For each output token, the input token it is a copy of (kNone if none):
// the input token its span came from, equal to it in kind, text and spacing.
// Only identifiers, punctuation and literals: a copied group would keep the
// host's own record of its contents (the inner delimiters' separate spans,
// the spacing the source had), which a group built anew does not have.
std::vector<std::uint32_t> reused_inputs(const TokenBuffer& out, const TokenBuffer& input) {
  const std::uint32_t n = out.size();
  std::vector<std::uint32_t> result(n, kNone);
  // The bridge numbers spans densely; anything else gets no reuse rather
  // than a huge table.
  Span max_span = 0;
  for (const Token& t : input.tokens) max_span = t.span > max_span ? t.span : max_span;
  if (input.size() == 0 || max_span > 4u * input.size() + 1024u) return result;
  std::vector<std::uint32_t> by_span(std::size_t{max_span} + 1, kNone);
  for (std::uint32_t i = 0; i < input.size(); ++i) {
    if (input.tokens[i].kind != TokenKind::Group) by_span[input.tokens[i].span] = i;
  }
  for (std::uint32_t k = 0; k < n; ++k) {
    const Token& t = out.tokens[k];
    if (t.kind == TokenKind::Group || t.span > max_span) continue;
    const std::uint32_t i = by_span[t.span];
    if (i != kNone && same_token(out, k, input, i)) result[k] = i;
  }
  return result;
}

// [begin, end) is whole trees, so every group opened in it ends by `end`.
void append_run_text(const TokenBuffer& out, std::uint32_t begin, std::uint32_t end,
                     std::string& text) {
  std::vector<std::uint32_t> open;  // indices of the groups being written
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

// The plan's words: each identifier text and rawness once, found by hash.
class Words {
 public:
  explicit Words(const TokenBuffer& out) : out_(out) {}

  // Index of the word of identifier `k`, added if new; kNone if its text is
  // not a plain ASCII identifier the host can make as it stands (non-ASCII
  // text, `$crate`, a raw `self`), which stays an ordinary record.
  std::uint32_t index_of(std::uint32_t k) {
    if (slots_.size() < 2 * (words_.size() + 1)) grow();
    const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size()) - 1;
    for (std::uint32_t s = hash(k) & mask;; s = (s + 1) & mask) {
      if (slots_[s] == kNone) {
        const Token& t = out_.tokens[k];
        const std::string_view text = out_.text_of(t);
        if (!is_plain_ascii_ident(text) || (t.raw != 0 && !can_be_raw_ident(text))) return kNone;
        slots_[s] = static_cast<std::uint32_t>(words_.size());
        words_.push_back(k);
        return slots_[s];
      }
      if (same(words_[slots_[s]], k)) return slots_[s];
    }
  }
  // The identifier each word was first seen as, in word order.
  const std::vector<std::uint32_t>& firsts() const { return words_; }

 private:
  // Over the whole text: names alike in length and ends (generated ones
  // are) must not pile up in one chain.
  std::uint32_t hash(std::uint32_t k) const {
    const Token& t = out_.tokens[k];
    const char* s = out_.text.data() + t.text_offset;
    std::uint32_t h = 2166136261u ^ t.raw;
    for (std::uint32_t i = 0; i < t.text_length; ++i) {
      h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
    }
    return h;
  }
  bool same(std::uint32_t a, std::uint32_t b) const {
    const Token& x = out_.tokens[a];
    const Token& y = out_.tokens[b];
    return x.raw == y.raw && x.text_length == y.text_length &&
           std::memcmp(out_.text.data() + x.text_offset, out_.text.data() + y.text_offset,
                       x.text_length) == 0;
  }
  void grow() {
    slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), kNone);
    const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size()) - 1;
    for (std::uint32_t w = 0; w < words_.size(); ++w) {
      std::uint32_t s = hash(words_[w]) & mask;
      while (slots_[s] != kNone) s = (s + 1) & mask;
      slots_[s] = w;
    }
  }

  const TokenBuffer& out_;
  std::vector<std::uint32_t> words_;
  std::vector<std::uint32_t> slots_;
};

}  // namespace

TokenBuffer make_output_plan(TokenBuffer out, const TokenBuffer& input, Span call_site) {
  const std::uint32_t n = out.size();
  // Most outputs of a derive carry the call site somewhere; the ones that
  // do not (FromRef's) skip the run analysis.
  bool any_call_site = false;
  for (const Token& t : out.tokens) any_call_site |= t.span == call_site;
  const std::vector<std::uint32_t> run =
      any_call_site ? runnable_trees(out, call_site) : std::vector<std::uint32_t>(n, 0);
  const std::vector<std::uint32_t> reuse = reused_inputs(out, input);

  // Records are written in place (at most one per token), and the array is
  // cut to size at the end, where the words then go.
  TokenBuffer plan;
  plan.tokens.resize(n);
  Token* const rec = plan.tokens.data();
  std::uint32_t m = 0;  // records written
  Words words(out);
  const auto base = static_cast<std::uint32_t>(out.text.size());
  std::string runs;
  std::uint32_t open_run = kNone;
  auto flush = [&] {
    if (open_run == kNone) return;
    Token& r = rec[open_run];
    r.text_length = base + static_cast<std::uint32_t>(runs.size()) - r.text_offset;
    open_run = kNone;
  };
  // The groups being written, innermost last: plan index, then end in `out`.
  std::vector<std::uint32_t> open;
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
    const Token& t = out.tokens[k];
    if (run[k]) {
      if (open_run == kNone) {
        Token& r = rec[m] = Token{};
        r.kind = static_cast<TokenKind>(kPlanRun);
        r.span = call_site;
        r.close_span = call_site;
        r.text_offset = base + static_cast<std::uint32_t>(runs.size());
        r.end = m + 1;
        open_run = m++;
      }
      append_run_text(out, k, t.end, runs);
      k = t.end;
      continue;
    }
    flush();
    if (reuse[k] != kNone) {
      Token& r = rec[m] = Token{};
      r.kind = static_cast<TokenKind>(kPlanInput);
      r.span = t.span;
      r.close_span = t.span;
      r.text_offset = reuse[k];
      r.end = ++m;
      k = t.end;
      continue;
    }
    const std::uint32_t word = t.kind == TokenKind::Ident ? words.index_of(k) : kNone;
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
  // Offsets are 32 bits; a plan too large for them is the plain tokens.
  if (runs.size() > UINT32_MAX - std::size_t{base} || m + words.firsts().size() >= UINT32_MAX) {
    return out;
  }
  plan.tokens.resize(m);
  for (const std::uint32_t k : words.firsts()) {
    Token w = out.tokens[k];
    w.kind = static_cast<TokenKind>(kPlanWord);
    w.end = plan.size() + 1;
    plan.tokens.push_back(w);
  }
  plan.text = std::move(out.text);
  plan.text += runs;
  return plan;
}

}  // namespace zelk
