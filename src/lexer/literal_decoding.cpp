// Values of string literal tokens, escapes decoded: apart from the lexer's
// scanning, which keeps a literal's source text as it stands.
#include <string>
#include <string_view>

#include "lexer/rules.hpp"

namespace zelk {

namespace {

void append_utf8(std::string& out, char32_t c) {
  char bytes[4];
  std::size_t n;
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    n = 2;
  } else if (c < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    n = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (c >> 18));
    n = 4;
  }
  // Continuation bytes: six bits each, the last one lowest.
  for (std::size_t k = n; k-- > 1; c >>= 6) bytes[k] = static_cast<char>(0x80 | (c & 0x3F));
  out.append(bytes, n);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool decode_string_literal(std::string_view text, std::string& value) {
  value.clear();
  if (text.size() >= 2 && text[0] == 'r') {
    std::size_t h = 1;
    while (h < text.size() && text[h] == '#') ++h;
    const std::size_t hashes = h - 1;
    if (h >= text.size() || text[h] != '"') return false;
    // Closing quote and hashes must end the text: no suffix.
    if (text.size() < h + 1 + 1 + hashes) return false;
    const std::size_t close = text.size() - 1 - hashes;
    if (text[close] != '"' || close <= h) return false;
    for (std::size_t k = close + 1; k < text.size(); ++k) {
      if (text[k] != '#') return false;
    }
    value.assign(text.substr(h + 1, close - (h + 1)));
    return true;
  }
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  const std::string_view body = text.substr(1, text.size() - 2);
  // Every escape but `\u{...}` and a line continuation stands for one byte:
  // it sets `c`, and the one append at the end of the loop writes it.
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '"') return false;
    if (c == '\\') {
      if (++i >= body.size()) return false;
      switch (body[i]) {
        case 'n':
          c = '\n';
          break;
        case 'r':
          c = '\r';
          break;
        case 't':
          c = '\t';
          break;
        case '\\':
        case '\'':
        case '"':
          c = body[i];
          break;
        case '0':
          c = '\0';
          break;
        case 'x': {
          if (i + 2 >= body.size()) return false;
          const int hi = hex_value(body[i + 1]);
          const int lo = hex_value(body[i + 2]);
          if (hi < 0 || lo < 0 || hi > 7) return false;
          c = static_cast<char>(hi * 16 + lo);
          i += 2;
          break;
        }
        case 'u': {
          if (i + 1 >= body.size() || body[i + 1] != '{') return false;
          std::size_t j = i + 2;
          char32_t cp = 0;
          int digits = 0;
          while (j < body.size() && body[j] != '}') {
            if (body[j] != '_') {
              const int v = hex_value(body[j]);
              if (v < 0 || ++digits > 6) return false;
              cp = cp * 16 + static_cast<char32_t>(v);
            }
            ++j;
          }
          if (j >= body.size() || digits == 0) return false;
          if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
          append_utf8(value, cp);
          i = j;
          continue;
        }
        case '\r':
          if (i + 1 >= body.size() || body[i + 1] != '\n') return false;
          ++i;
          [[fallthrough]];
        case '\n':
          // Line continuation: the newline and the whitespace after it vanish.
          while (i + 1 < body.size() && (body[i + 1] == ' ' || body[i + 1] == '\t' ||
                                         body[i + 1] == '\n' || body[i + 1] == '\r'))
            ++i;
          continue;
        default:
          return false;
      }
    }
    value += c;
  }
  return true;
}

}  // namespace zelk
