#include "zelk-expand/diagnostics.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "lexer/lexer.hpp"

namespace zelk::expand_tool {
namespace {

bool punct_at(const TokenBuffer& b, std::uint32_t i, char ch, Spacing spacing) {
  if (i >= b.size()) return false;
  const Token& t = b.tokens[i];
  return t.kind == TokenKind::Punct && t.spacing == spacing &&
         b.text_of(t) == std::string_view(&ch, 1);
}

bool ident_at(const TokenBuffer& b, std::uint32_t i, std::string_view name) {
  if (i >= b.size()) return false;
  const Token& t = b.tokens[i];
  return t.kind == TokenKind::Ident && !t.raw && b.text_of(t) == name;
}

Diagnostic make(std::string message, Span start, Span end, const SourceFile& file) {
  auto [s, s_end] = file.range(start);
  auto [e_begin, e] = file.range(end);
  (void)s_end;
  (void)e_begin;
  if (e < s) e = s;
  return {std::move(message), s, e};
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

}  // namespace

std::vector<Diagnostic> find_compile_errors(const TokenBuffer& b, const SourceFile& file) {
  std::vector<Diagnostic> out;
  for (std::uint32_t i = 0; i + 8 < b.size(); ++i) {
    if (!(punct_at(b, i, ':', Spacing::Joint) && punct_at(b, i + 1, ':', Spacing::Alone) &&
          ident_at(b, i + 2, "core") && punct_at(b, i + 3, ':', Spacing::Joint) &&
          punct_at(b, i + 4, ':', Spacing::Alone) && ident_at(b, i + 5, "compile_error") &&
          punct_at(b, i + 6, '!', Spacing::Alone))) {
      continue;
    }
    const Token& group = b.tokens[i + 7];
    if (group.kind != TokenKind::Group || group.delim != Delimiter::Brace || group.end != i + 9) {
      continue;
    }
    const Token& lit = b.tokens[i + 8];
    std::string message;
    if (lit.kind != TokenKind::Literal || !decode_string_literal(b.text_of(lit), message)) continue;
    out.push_back(make(std::move(message), b.tokens[i].span, lit.span, file));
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

std::string render_short(const Diagnostic& d, const SourceFile& file) {
  Position s = file.position(d.byte_start);
  return file.name() + ":" + std::to_string(s.line) + ":" + std::to_string(s.column) +
         ": error: " + d.message;
}

std::string render_human(const Diagnostic& d, const SourceFile& file) {
  Position s = file.position(d.byte_start);
  Position e = file.position(d.byte_end);
  // A range that ends at the start of a line ends, for display, on the line before.
  std::uint32_t last_line = e.line;
  if (e.line > s.line && e.column == 1) --last_line;
  std::string gutter(std::to_string(last_line).size(), ' ');

  std::string out = "error: " + d.message + "\n";
  out += gutter + "--> " + file.name() + ":" + std::to_string(s.line) + ":" +
         std::to_string(s.column) + "\n";
  out += gutter + " |\n";

  auto show_line = [&](std::uint32_t line) {
    std::string_view text = file.line_text(line);
    std::string number = std::to_string(line);
    out += number + std::string(gutter.size() - number.size(), ' ') + " | " + expand_tabs(text);
    out += "\n";
    // The part of the range on this line, in bytes of the line.
    std::uint32_t begin = file.line_begin(line);
    std::size_t from = line == s.line ? d.byte_start - begin : 0;
    std::size_t to = line == e.line ? d.byte_end - begin : text.size();
    from = std::min(from, text.size());
    to = std::min(to, text.size());
    std::uint32_t start_w = display_width(text, from);
    std::uint32_t width = to > from ? display_width(text, to) - start_w : 1;
    out += gutter + " | " + std::string(start_w, ' ') + std::string(std::max(width, 1u), '^');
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
  return out;
}

std::string render_json(const Diagnostic& d, const SourceFile& file) {
  Position s = file.position(d.byte_start);
  Position e = file.position(d.byte_end);
  std::string out = "{\"message\":";
  json_string(out, d.message);
  out += ",\"level\":\"error\",\"spans\":[{\"file_name\":";
  json_string(out, file.name());
  out += ",\"byte_start\":" + std::to_string(d.byte_start);
  out += ",\"byte_end\":" + std::to_string(d.byte_end);
  out += ",\"line_start\":" + std::to_string(s.line);
  out += ",\"line_end\":" + std::to_string(e.line);
  out += ",\"column_start\":" + std::to_string(s.column);
  out += ",\"column_end\":" + std::to_string(e.column);
  out += ",\"is_primary\":true}],\"rendered\":";
  json_string(out, render_human(d, file));
  out += "}";
  return out;
}

std::string render(const Diagnostic& d, const SourceFile& file, ErrorFormat format) {
  switch (format) {
    case ErrorFormat::Short:
      return render_short(d, file) + "\n";
    case ErrorFormat::Json:
      return render_json(d, file) + "\n";
    case ErrorFormat::Human:
      break;
  }
  return render_human(d, file) + "\n";
}

}  // namespace zelk::expand_tool
