/*
 * Collects the `compile_error!` calls of expanded tokens and the messages of an Error as
 * Diagnostic values, then turns those into text. Both collectors go through make, which reduces
 * spans to byte offsets in one SourceFile. The renderers map the offsets back to lines and
 * columns, so a diagnostic has to be rendered with the file it was made from. render chooses the
 * form, and the JSON form embeds the uncolored human form. render_message shares the headline and
 * help code but needs no file.
 */
#include "zelk-expand/diagnostics.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "lexer/lexer.hpp"

namespace zelk::expand_tool {
namespace {

// Spacing is part of the match: `::` is a Joint colon followed by an Alone one. An index past the
// end is no match, not an error.
bool punct_at(const TokenBuffer& b, std::uint32_t i, char ch, Spacing spacing) {
  if (i >= b.size()) return false;
  const Token& t = b.tokens[i];
  return t.kind == TokenKind::Punct && t.spacing == spacing &&
         b.text_of(t) == std::string_view(&ch, 1);
}

// A raw identifier does not match, so `r#core` is not `core`.
bool ident_at(const TokenBuffer& b, std::uint32_t i, std::string_view name) {
  if (i >= b.size()) return false;
  const Token& t = b.tokens[i];
  return t.kind == TokenKind::Ident && !t.raw && b.text_of(t) == name;
}

// Joins two spans into one range: the start of the first and the end of the second; their other
// ends are dropped.
Diagnostic make(std::string message, Span start, Span end, const SourceFile& file) {
  auto [s, s_end] = file.range(start);
  auto [e_begin, e] = file.range(end);
  (void)s_end;
  (void)e_begin;
  // Keeps byte_start <= byte_end, on which the unsigned line arithmetic in render_human depends.
  // Spans 40..45 and 10..12 give the empty range 40..40.
  if (e < s) e = s;
  return {std::move(message), s, e, Level::Error, {}};
}

// Tabs shown as four spaces, as rustc does.
std::string expand_tabs(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (c == '\t') {
      out += "    ";
    } else {
      out += c;
    }
  }
  return out;
}

// Display width of the first `byte_count` bytes of `line`.
std::uint32_t display_width(std::string_view line, std::size_t byte_count) {
  // Counts the bytes that begin a UTF-8 character and skips continuation bytes (10xxxxxx). A tab
  // counts four, which has to agree with expand_tabs or the carets shift. For a tab followed by a
  // two-byte letter, three bytes give 4 + 1 + 0 = 5.
  std::uint32_t w = 0;
  for (std::size_t i = 0; i < byte_count && i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '\t') {
      w += 4;
    } else if ((c & 0xC0) != 0x80) {
      ++w;
    }
  }
  return w;
}

void json_string(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    // With a signed char, bytes from 0x80 up would be negative, pass the test for control
    // characters below and be escaped. Unsigned, they are copied as they are.
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// rustc's sub-diagnostics, written only when there are some.
void append_children(std::string& out, const std::vector<std::string>& help) {
  if (help.empty()) return;
  out += ",\"children\":[";
  for (std::size_t i = 0; i < help.size(); ++i) {
    if (i) out += ',';
    out += "{\"message\":";
    json_string(out, help[i]);
    out += ",\"level\":\"help\",\"spans\":[]}";
  }
  out += ']';
}

}  // namespace

std::vector<Diagnostic> find_compile_errors(const TokenBuffer& b, const SourceFile& file) {
  std::vector<Diagnostic> out;
  // The pattern takes nine tokens, i to i + 8: four colons, two identifiers, `!`, the group and
  // its literal. Adding to i rather than subtracting from size() keeps short buffers from wrapping
  // around. The index also runs through the contents of groups, since these follow the group's own
  // token.
  for (std::uint32_t i = 0; i + 8 < b.size(); ++i) {
    if (!(punct_at(b, i, ':', Spacing::Joint) && punct_at(b, i + 1, ':', Spacing::Alone) &&
          ident_at(b, i + 2, "core") && punct_at(b, i + 3, ':', Spacing::Joint) &&
          punct_at(b, i + 4, ':', Spacing::Alone) && ident_at(b, i + 5, "compile_error") &&
          punct_at(b, i + 6, '!', Spacing::Alone))) {
      continue;
    }
    const Token& group = b.tokens[i + 7];
    // A group's `end` is the index after its last token, so i + 9 means that it holds exactly one
    // token.
    if (group.kind != TokenKind::Group || group.delim != Delimiter::Brace || group.end != i + 9) {
      continue;
    }
    const Token& lit = b.tokens[i + 8];
    std::string message;
    if (lit.kind != TokenKind::Literal || !decode_string_literal(b.text_of(lit), message)) continue;
    out.push_back(make(std::move(message), b.tokens[i].span, lit.span, file));
    // Moves to the literal; the loop's own step then passes it.
    i += 8;
  }
  return out;
}

std::vector<Diagnostic> diagnostics_of(const Error& error, const SourceFile& file) {
  std::vector<Diagnostic> out;
  for (const ErrorMessage& m : error.messages())
    out.push_back(make(m.message, m.start, m.end, file));
  return out;
}

std::string line_col_range(const Diagnostic& d, const SourceFile& file) {
  Position s = file.position(d.byte_start);
  Position e = file.position(d.byte_end);
  return std::to_string(s.line) + ":" + std::to_string(s.column) + "-" + std::to_string(e.line) +
         ":" + std::to_string(e.column);
}

namespace {

// rustc's palette: bold bright red errors, bold bright yellow warnings, bold
// bright blue for the frame around the source.
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kBold = "\x1b[1m";
// The level and frame colors include bold, so a single kReset ends both attributes.
constexpr std::string_view kRed = "\x1b[1m\x1b[91m";
constexpr std::string_view kYellow = "\x1b[1m\x1b[93m";
constexpr std::string_view kBlue = "\x1b[1m\x1b[94m";

// Each painted piece carries its own reset, so pieces are joined side by side and not nested.
// Empty text gets no escape codes.
std::string paint(Style style, std::string_view color, std::string_view text) {
  if (!style.color || text.empty()) return std::string(text);
  std::string out(color);
  out += text;
  out += kReset;
  return out;
}

std::string_view level_name(Level level) {
  return level == Level::Warning ? "warning" : "error";
}

std::string_view level_color(Level level) {
  return level == Level::Warning ? kYellow : kRed;
}

// "error: message", the message bold when colored.
std::string headline(Level level, const std::string& message, Style style) {
  return paint(style, level_color(level), level_name(level)) + paint(style, kBold, ": " + message);
}

// `gutter` is the blank column below the line numbers; render_message, which shows no source
// lines, passes a single space.
std::string help_lines(const std::vector<std::string>& help, const std::string& gutter,
                       Style style) {
  std::string out;
  for (const std::string& h : help) {
    out += gutter + " " + paint(style, kBlue, "= ") + paint(style, kBold, "help") + ": " + h + "\n";
  }
  return out;
}

}  // namespace

// Leaves out d.help and the final line break, which render adds.
std::string render_short(const Diagnostic& d, const SourceFile& file, Style style) {
  Position s = file.position(d.byte_start);
  return file.name() + ":" + std::to_string(s.line) + ":" + std::to_string(s.column) + ": " +
         paint(style, level_color(d.level), level_name(d.level)) + ": " + d.message;
}

std::string render_human(const Diagnostic& d, const SourceFile& file, Style style) {
  Position s = file.position(d.byte_start);
  Position e = file.position(d.byte_end);
  // A range that ends at the start of a line ends, for display, on the line before.
  std::uint32_t last_line = e.line;
  if (e.line > s.line && e.column == 1) --last_line;
  std::string gutter(std::to_string(last_line).size(), ' ');
  const std::string bar = paint(style, kBlue, "|");

  std::string out = headline(d.level, d.message, style) + "\n";
  out += gutter + paint(style, kBlue, "--> ") + file.name() + ":" + std::to_string(s.line) + ":" +
         std::to_string(s.column) + "\n";
  out += gutter + " " + bar + "\n";

  auto show_line = [&](std::uint32_t line) {
    std::string_view text = file.line_text(line);
    std::string number = std::to_string(line);
    out += paint(style, kBlue, number) + std::string(gutter.size() - number.size(), ' ') + " " +
           bar + " " + expand_tabs(text);
    out += "\n";
    // The part of the range on this line, in bytes of the line.
    std::uint32_t begin = file.line_begin(line);
    // The first line is marked from the start of the range and the last up to its end; lines
    // between are marked whole.
    std::size_t from = line == s.line ? d.byte_start - begin : 0;
    std::size_t to = line == e.line ? d.byte_end - begin : text.size();
    // Both offsets are clamped to the text of the line, as the range may reach beyond it.
    from = std::min(from, text.size());
    to = std::min(to, text.size());
    std::uint32_t start_w = display_width(text, from);
    // Measured in displayed columns: for a tab and `foo` with bytes 1 to 4 marked, start_w is 4
    // and the width 7 - 4 = 3. An empty range still gets one caret.
    std::uint32_t width = to > from ? display_width(text, to) - start_w : 1;
    out += gutter + " " + bar + " " + std::string(start_w, ' ') +
           paint(style, level_color(d.level), std::string(std::max(width, 1u), '^'));
    out += "\n";
  };

  if (last_line - s.line <= 3) {
    for (std::uint32_t l = s.line; l <= last_line; ++l) show_line(l);
  } else {
    show_line(s.line);
    show_line(s.line + 1);
    out += "...\n";
    show_line(last_line);
  }
  if (!d.help.empty()) {
    out += gutter + " " + bar + "\n";
    out += help_lines(d.help, gutter, style);
  }
  return out;
}

std::string render_json(const Diagnostic& d, const SourceFile& file) {
  // The positions are the exact ends of the range; the shift to the previous line in render_human
  // affects only the rendered text.
  Position s = file.position(d.byte_start);
  Position e = file.position(d.byte_end);
  std::string out = "{\"message\":";
  json_string(out, d.message);
  out += ",\"level\":\"";
  out += level_name(d.level);
  out += "\",\"spans\":[{\"file_name\":";
  json_string(out, file.name());
  out += ",\"byte_start\":" + std::to_string(d.byte_start);
  out += ",\"byte_end\":" + std::to_string(d.byte_end);
  out += ",\"line_start\":" + std::to_string(s.line);
  out += ",\"line_end\":" + std::to_string(e.line);
  out += ",\"column_start\":" + std::to_string(s.column);
  out += ",\"column_end\":" + std::to_string(e.column);
  out += ",\"is_primary\":true}]";
  append_children(out, d.help);
  out += ",\"rendered\":";
  // The default style is plain, so no escape codes get into the JSON string.
  json_string(out, render_human(d, file));
  out += "}";
  return out;
}

std::string render(const Diagnostic& d, const SourceFile& file, ErrorFormat format, Style style) {
  switch (format) {
    case ErrorFormat::Short:
      return render_short(d, file, style) + "\n";
    case ErrorFormat::Json:
      return render_json(d, file) + "\n";
    case ErrorFormat::Human:
      break;
  }
  // The human form already ends in a line break, so this one leaves an empty line between
  // diagnostics.
  return render_human(d, file, style) + "\n";
}

std::string render_message(Level level, const std::string& message,
                           const std::vector<std::string>& help, ErrorFormat format, Style style) {
  if (format == ErrorFormat::Json) {
    std::string out = "{\"message\":";
    json_string(out, message);
    out += ",\"level\":\"";
    out += level_name(level);
    out += "\",\"spans\":[]";
    append_children(out, help);
    out += ",\"rendered\":";
    // Plain for the same reason as in render_json: the `{}` arguments are the default, uncolored
    // style.
    json_string(out, headline(level, message, {}) + "\n" + help_lines(help, " ", {}));
    return out + "}\n";
  }
  // Help matters here (the names the user may have meant): the short form
  // keeps it too.
  return headline(level, message, style) + "\n" + help_lines(help, " ", style);
}

}  // namespace zelk::expand_tool
