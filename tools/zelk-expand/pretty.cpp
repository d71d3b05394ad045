/*
 * Turns a flat token buffer into Rust text in one forward pass, choosing before each token between
 * nothing, a space and a line break. Groups are opened when met and pushed as frames, which are
 * closed when the walk reaches their end index. Spacing depends on a small memory of the previous
 * token, reset by set_prev after each write, so decisions must be taken before it is called. Line
 * breaks after a block's `}` are held back until the next token shows whether it carries on the
 * statement. Text passes through write, which adds indentation at the start of a line.
 */
#include "zelk-expand/pretty.hpp"

#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lexer/lexer.hpp"

namespace zelk::expand_tool {
namespace {

// Keywords that paths begin with, printed without a space before `::`.
bool is_path_keyword(std::string_view s) {
  return s == "self" || s == "Self" || s == "super" || s == "crate";
}

// Whether `a` directly followed by `b` lexes as one of Rust's operators.
bool forms_operator(char a, char b) {
  // Pairs are enough for the longer operators too: `..=`, `...`, `<<=` and `>>=` each begin with
  // one listed here.
  constexpr std::string_view kPairs[] = {"::", "->", "=>", "==", "!=", "<=", ">=", "&&",
                                         "||", "+=", "-=", "*=", "/=", "%=", "^=", "&=",
                                         "|=", "<<", ">>", "..", ".=", "<-"};
  for (std::string_view p : kPairs) {
    if (p[0] == a && p[1] == b) return true;
  }
  return false;
}

// A decimal integer without suffix (`1`, `1_000`, `9_`), which a `.` after
// it can turn into a float.
bool is_plain_integer(std::string_view lit) {
  // The casts matter because std::isdigit is undefined for negative values other than EOF. `0x1f`
  // and `1u8` fail on their letters.
  if (lit.empty() || !std::isdigit(static_cast<unsigned char>(lit[0]))) return false;
  for (char ch : lit) {
    if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != '_') return false;
  }
  return true;
}

// Good for a single run, since run() moves the output out. The buffer is held by reference and
// must outlive the printer.
class Printer {
 public:
  explicit Printer(const TokenBuffer& b) : b_(b) {}

  // Frames that end at `i` are closed before token `i` is printed, innermost first, as several can
  // end at one index. In `f();` the group at index 1 ends at 2, so `)` is written before the `;`
  // there. Groups that reach the end of the buffer are closed after the loop. An empty buffer
  // yields an empty string.
  std::string run() {
    const std::uint32_t n = b_.size();
    for (std::uint32_t i = 0; i < n;) {
      while (!frames_.empty() && frames_.back().end == i) close_frame();
      if (i >= n) break;
      const Token& t = b_.tokens[i];
      if (t.kind == TokenKind::Group) {
        open_group(i);
        ++i;
        continue;
      }
      leaf(i);
      ++i;
    }
    while (!frames_.empty()) close_frame();
    if (!line_start_) out_ += '\n';
    return std::move(out_);
  }

 private:
  struct Frame {
    // One past the group's last token, an index into the buffer.
    std::uint32_t end;
    Delimiter delim;
    bool block;                 // braces laid out over several lines
    bool attr = false;          // the brackets of `#[...]`
    bool macro = false;         // the braces of `name! { ... }`
    bool commas_break = false;  // a block without `;`: one item per line
    // Open `<` of generic arguments at this level; true where a space
    // follows the `>` (`impl<S> ::zelk...`), false where `::` is glued.
    std::vector<bool> angles;
  };
  // BlockClose is kept apart from Close because a `)`, `]` or one-line `}` can be followed
  // directly by `::`, while a block's `}` can't.
  enum class Prev { None, Ident, Keyword, PathKeyword, Literal, Punct, Open, Close, BlockClose };

  // Directly after `(` or `[`; braces are padded.
  bool tight_after_open() const { return prev_ == Prev::Open && prev_char_ != '{'; }

  // Asks about the innermost visible group. Groups without a delimiter print nothing and are
  // skipped, and the top level counts as a block.
  bool in_block() const {
    for (auto f = frames_.rbegin(); f != frames_.rend(); ++f) {
      if (f->delim != Delimiter::None) return f->block;
    }
    return true;
  }
  bool at_top() const {
    for (const Frame& f : frames_) {
      if (f.delim != Delimiter::None) return false;
    }
    return true;
  }

  // After a block's `}`: the next token starts a new line unless it carries
  // on the same expression or statement.
  void settle_block_close(bool continues) {
    // Has to run before the next token is written, while the output still ends with the `}`. At
    // the top level it also asks for a blank line, which separates items.
    if (!block_close_pending_) return;
    block_close_pending_ = false;
    if (continues) return;
    newline();
    if (at_top()) blank_line_pending_ = true;
  }
  // Kept per group, so a `>` inside parentheses can't close a `<` opened outside them.
  std::vector<bool>& angles() { return frames_.empty() ? top_angles_ : frames_.back().angles; }

  // Calling it twice in a row adds just one line break; blank lines come from write alone.
  void newline() {
    if (!line_start_) {
      out_ += '\n';
      line_start_ = true;
    }
  }

  // `space` is ignored at the start of a line, where indentation takes its place. The depth is
  // read from the frames at this moment, so a frame must be pushed or popped before the text that
  // should show the change.
  void write(std::string_view s, bool space) {
    if (line_start_) {
      if (blank_line_pending_ && !out_.empty()) out_ += '\n';
      out_.append(static_cast<std::size_t>(frames_block_depth()) * 4, ' ');
      line_start_ = false;
    } else if (space) {
      out_ += ' ';
    }
    blank_line_pending_ = false;
    out_ += s;
  }

  int frames_block_depth() const {
    int d = 0;
    for (const Frame& f : frames_) d += f.block ? 1 : 0;
    return d;
  }

  // Whether the block is worth spreading over lines: braces that hold
  // something, except a macro's braces (`compile_error! { "..." }`).
  bool is_block(std::uint32_t i) const {
    // Looks at the previous token, so it must be called before the brace itself is recorded. `{}`
    // has its end at `i + 1` and stays on one line.
    const Token& t = b_.tokens[i];
    if (t.delim != Delimiter::Brace || t.end == i + 1) return false;
    return prev_ != Prev::Punct || prev_char_ != '!';
  }

  bool has_semicolon(std::uint32_t group) const {
    // Jumping to each token's end steps over nested groups, so the `;` in `{ a: [0; 2], b }`
    // doesn't count and the outer commas still break lines.
    for (std::uint32_t k = group + 1; k < b_.tokens[group].end; k = b_.tokens[k].end) {
      const Token& t = b_.tokens[k];
      if (t.kind == TokenKind::Punct && b_.text_of(t) == ";") return true;
    }
    return false;
  }

  void open_group(std::uint32_t i) {
    const Token& t = b_.tokens[i];
    settle_block_close(false);
    // Nothing is printed and the previous token stays as it was, so spacing runs through the
    // invisible border. The frame is still needed for its end and its own angle brackets.
    if (t.delim == Delimiter::None) {
      frames_.push_back({t.end, t.delim, false, false, false, false, {}});
      return;
    }
    char open = t.delim == Delimiter::Parenthesis ? '(' : t.delim == Delimiter::Bracket ? '[' : '{';
    bool space = true;
    if (open == '(' || open == '[') {
      // Glued after names, as in `f(x)`, and after `!`, `#`, `&`, a path's `::` or a closing
      // generic `>`. Keywords keep the space, as in `if (a)`, and so does the `>` of `impl<T>
      // (T,)`.
      space =
          !(prev_ == Prev::Ident || prev_ == Prev::PathKeyword || tight_after_open() ||
            (prev_ == Prev::Punct && (prev_char_ == '!' || prev_char_ == '#' || prev_char_ == '&' ||
                                      prev_char_ == '<' || after_path_sep_)) ||
            (prev_ == Prev::Punct && prev_char_ == '>' && angle_closed_));
    } else if (tight_after_open()) {
      space = false;
    }
    // These three read the token before the bracket and must come ahead of set_prev below.
    bool block = is_block(i);
    bool attr = open == '[' && prev_ == Prev::Punct && (prev_char_ == '#' || prev_char_ == '!');
    bool macro = open == '{' && prev_ == Prev::Punct && prev_char_ == '!';
    write(std::string_view(&open, 1), space);
    // Braces without a `;` of their own, such as struct fields or match arms, get a line per
    // comma; bodies with statements break at `;` instead.
    frames_.push_back({t.end, t.delim, block, attr, macro, block && !has_semicolon(i), {}});
    set_prev(Prev::Open, open);
    if (block) newline();
  }

  void close_frame() {
    Frame f = frames_.back();
    if (f.delim == Delimiter::None) {
      frames_.pop_back();
      return;
    }
    char close = f.delim == Delimiter::Parenthesis ? ')'
                 : f.delim == Delimiter::Bracket   ? ']'
                                                   : '}';
    if (f.block) {
      // The inner `}` gets its line break from this block's own closing, so the pending one is
      // dropped, along with any blank line it might ask for.
      block_close_pending_ = false;
      newline();
    }
    // Popped before the write, so that `}` is indented like the line that opened the block.
    frames_.pop_back();
    // One-line braces are padded as `{ a }`, but an empty pair stays `{}`.
    bool space = f.delim == Delimiter::Brace && !f.block && prev_ != Prev::Open;
    write(std::string_view(&close, 1), space);
    if (f.block) {
      set_prev(Prev::BlockClose, close);
      // The frame is gone, so this asks about the surrounding level. A closure's block inside call
      // parentheses keeps its `)` on the same line.
      if (in_block()) {
        block_close_pending_ = true;
      }
    } else {
      set_prev(Prev::Close, close);
      // `#[...]` ends a line at item and statement level; so does a macro
      // invoked with braces.
      if (f.attr && in_block()) newline();
      if (f.macro && in_block()) block_close_pending_ = true;
    }
  }

  void leaf(std::uint32_t i) {
    const Token& t = b_.tokens[i];
    std::string_view text = b_.text_of(t);
    // These tokens stay on the line of a preceding `}`, as in `};`, `}?` or `} else`.
    settle_block_close((t.kind == TokenKind::Punct && (text == ";" || text == "," || text == "." ||
                                                       text == "?" || text == "=")) ||
                       (t.kind == TokenKind::Ident && text == "else"));
    switch (t.kind) {
      case TokenKind::Ident: {
        // A raw identifier such as `r#type` is a plain name here, and its prefix has to be written
        // back or it would read as the keyword.
        bool kw = !t.raw && is_keyword(text);
        bool space = !(tight_after_open() || (prev_ == Prev::Punct && glue_after_punct()));
        std::string s = t.raw ? "r#" + std::string(text) : std::string(text);
        write(s, space);
        set_prev(kw ? (is_path_keyword(text) ? Prev::PathKeyword : Prev::Keyword) : Prev::Ident, 0);
        break;
      }
      case TokenKind::Literal: {
        bool space = !(tight_after_open() || (prev_ == Prev::Punct && glue_after_punct()));
        write(text, space);
        set_prev(Prev::Literal, 0);
        // Kept for a following `.`, which could merge with the number.
        last_literal_ = text;
        break;
      }
      case TokenKind::Punct:
        punct(i, text.empty() ? ' ' : text[0]);
        break;
      case TokenKind::Group:
        break;
    }
  }

  // A punctuation character after which the next token follows directly.
  bool glue_after_punct() const {
    // The second half of an operator is glued by punct(). A lifetime's quote is the exception: it
    // is joint, yet a name follows it.
    if (prev_joint_ && prev_char_ != '\'') return false;  // handled by the punct that follows
    switch (prev_char_) {
      case '.':
      case '&':
      case '#':
      case '\'':
      case '$':
        return true;
      case '<':
        // Tells a generic `<T` from a comparison such as `1 < x`.
        return angle_opened_;
      case ':':
        return after_path_sep_;
      case '!':
        // True for `!x`, false for the `!` of a macro call, so `name! { ... }` keeps its space.
        return prev_unary_not_;
      case '|':
        return pipe_opened_;
      default:
        // Covers `-` and `*`, which get a space after them whether unary or binary.
        return false;
    }
  }

  void punct(std::uint32_t i, char c) {
    const Token& t = b_.tokens[i];
    bool joint = t.spacing == Spacing::Joint;
    bool space;
    bool path_sep_start = c == ':' && joint;
    bool opens_angle = false;
    bool angle_spaced = false;
    bool closes_angle = false;
    // The order of the branches matters: a joined character is glued first, whatever it is, so no
    // later rule can split an operator.
    if (prev_ == Prev::Punct && prev_joint_) {
      space = false;  // `::`, `->`, `=>`, `'a`
    } else if (c == ',' || c == ';' || c == '.' || c == '?') {
      space = false;
    } else if (c == ':' && !joint) {
      space = false;  // `name: Type`
    } else if (path_sep_start) {
      // Glued where it continues a path, as in `Vec<u8>::new`. After a keyword or the `>` of
      // `impl<S>` it starts a global path and needs the space.
      space = !(prev_ == Prev::Ident || prev_ == Prev::PathKeyword || tight_after_open() ||
                (prev_ == Prev::Punct && (prev_char_ == '<' || prev_char_ == '&' ||
                                          (prev_char_ == '>' && angle_closed_))) ||
                prev_ == Prev::Close);
    } else if (c == '!' && (prev_ == Prev::Ident)) {
      space = false;  // macro call
    } else if (c == '<' &&
               (prev_ == Prev::Ident || prev_ == Prev::PathKeyword ||
                (prev_ == Prev::Keyword && (prev_text_ == "impl" || prev_text_ == "for")) ||
                (prev_ == Prev::Punct && after_path_sep_))) {
      space = false;  // generic arguments or parameters
      opens_angle = true;
      // After `impl` or `for` the list isn't part of a path, so what follows its `>` must stand
      // apart.
      angle_spaced = prev_ == Prev::Keyword;
    } else if (c == '<' && prev_ != Prev::Ident && prev_ != Prev::Literal && prev_ != Prev::Close &&
               !(prev_ == Prev::Punct && prev_joint_)) {
      // `<T as Trait>::X`, where an operand would stand.
      space = !tight_after_open() && !(prev_ == Prev::Punct && glue_after_punct());
      opens_angle = true;
    } else if (c == '|' && closure_params_) {
      space = false;
    } else if (c == '>' && !angles().empty() && !(prev_ == Prev::Punct && prev_joint_)) {
      // The joint test above keeps the `>` of `->` and `=>` from closing a list, as in `F<fn() ->
      // u8>`.
      space = false;
      closes_angle = true;
    } else if (tight_after_open() || (prev_ == Prev::Punct && glue_after_punct())) {
      space = false;
    } else {
      space = true;
    }
    if (prev_ == Prev::Punct && prev_joint_ && c == '>' && !angles().empty() &&
        (prev_char_ == '>')) {
      // In `Vec<Option<u8>>` the first `>` takes the list from two open levels to one; the second
      // was glued as a joined character and closes the last one here.
      closes_angle = true;  // `>>` closing two levels
    }
    // Two puncts that stood apart must not be read back as one operator
    // (`. .` is not `..`); nested angle brackets may close up.
    if (!space && prev_ == Prev::Punct && !prev_joint_ && forms_operator(prev_char_, c) &&
        !(c == prev_char_ && (c == '<' || c == '>'))) {
      // Two separate `&` in `& &x` would otherwise be glued by the rule for `&` and read as `&&`.
      space = true;
    }
    // After an integer, a `.` glued on starts a float (`1.2`, `1.=`, `1.)`)
    // unless a name (`x.0.clone()`) or a joined `.` (`0..n`) follows it in
    // the same group; after a float like `1.` it would make `1..`.
    if (!space && c == '.' && prev_ == Prev::Literal) {
      // The lookahead stops at the group's end, because a token beyond it is separated by the
      // closing bracket.
      const std::uint32_t group_end = frames_.empty() ? b_.size() : frames_.back().end;
      const bool name_or_dot_next =
          i + 1 < group_end &&
          (b_.tokens[i + 1].kind == TokenKind::Ident ||
           (joint && b_.tokens[i + 1].kind == TokenKind::Punct && b_.text_of(i + 1) == "."));
      if ((is_plain_integer(last_literal_) && !name_or_dot_next) ||
          (!last_literal_.empty() && last_literal_.back() == '.')) {
        // The tokens `x . 0 . 1` print as `x.0 .1`; without the space, `0.1` would read as one
        // float.
        space = true;
      }
    }
    bool unary_not = c == '!' && !(prev_ == Prev::Ident);
    bool sep_end = c == ':' && !joint && prev_ == Prev::Punct && prev_char_ == ':' && prev_joint_;
    write(std::string_view(&c, 1), space);
    bool spaced_close = false;
    if (opens_angle) angles().push_back(angle_spaced);
    if (closes_angle && !angles().empty()) {
      // The closing `>` takes its spacing from how the matching `<` was opened.
      spaced_close = angles().back();
      angles().pop_back();
    }
    // `|x| body`: the opening pipe of a closure's parameters.
    bool closure_open = c == '|' && !closure_params_ && !joint &&
                        (tight_after_open() || prev_ == Prev::Keyword ||
                         (prev_ == Prev::Punct && (prev_char_ == ',' || prev_char_ == '=')));
    // Read before the flags change below. A `|` opens parameters only after `(`, `[`, a keyword,
    // `,` or `=`, so the one in `1 | 2` stays an operator.
    bool closure_close = c == '|' && closure_params_;
    // Clears the flags set in the following lines, so it has to come first.
    set_prev(Prev::Punct, c);
    prev_joint_ = joint;
    angle_opened_ = opens_angle;
    angle_closed_ = closes_angle && !spaced_close;
    if (closure_close) closure_params_ = false;
    if (closure_open) closure_params_ = true;
    pipe_opened_ = closure_open;
    after_path_sep_ = sep_end;
    prev_unary_not_ = unary_not;
    // The `;` of an array such as `[0; 4]` sits in a group that is no block and doesn't break the
    // line.
    if (c == ';' && in_block()) newline();
    // Commas between generic arguments, as in `Map<K, V>`, are held on the line by the open angle
    // bracket.
    if (c == ',' && !frames_.empty() && frames_.back().commas_break && angles().empty()) newline();
  }

  void set_prev(Prev p, char c) {
    prev_ = p;
    prev_char_ = c;
    prev_joint_ = false;
    angle_opened_ = false;
    angle_closed_ = false;
    after_path_sep_ = false;
    prev_unary_not_ = false;
    pipe_opened_ = false;
    prev_text_.clear();
    // Reads the keyword back from the output, so write must already have run. It is needed to
    // recognize `impl` and `for` before a `<`.
    if (p == Prev::Keyword) prev_text_ = last_written();
  }

  std::string last_written() const {
    std::size_t k = out_.size();
    while (k > 0 && (std::isalnum(static_cast<unsigned char>(out_[k - 1])) || out_[k - 1] == '_'))
      --k;
    return out_.substr(k);
  }

  const TokenBuffer& b_;
  std::string out_;
  std::vector<Frame> frames_;
  std::vector<bool> top_angles_;
  // True from a closure's opening pipe up to its closing one.
  bool closure_params_ = false;
  bool pipe_opened_ = false;
  bool line_start_ = true;
  bool blank_line_pending_ = false;
  bool block_close_pending_ = false;
  Prev prev_ = Prev::None;
  // The character of a punctuation mark or bracket, and 0 after names and literals.
  char prev_char_ = 0;
  bool prev_joint_ = false;
  bool angle_opened_ = false;
  // Set only for a `>` that `::` or `(` may follow directly, so it stays false after `impl<S>`.
  bool angle_closed_ = false;
  bool after_path_sep_ = false;
  bool prev_unary_not_ = false;
  std::string prev_text_;
  // Points into the buffer's text and is meaningful only while the previous token is a literal.
  std::string_view last_literal_;
};

}  // namespace

std::string pretty_print(const TokenBuffer& tokens) {
  return Printer(tokens).run();
}

}  // namespace zelk::expand_tool
