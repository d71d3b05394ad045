/*
 * Turns the text of a Cargo.toml into a Manifest in two passes. Reader walks the text once and
 * flattens it into a list of table headers and a list of values, each under its full key,
 * whichever way the TOML spelled it. parse_manifest then matches those keys against the few it
 * needs and ignores the rest; read_manifest puts file reading and its errors in front. A value of
 * an unexpected kind is passed over, and a later entry for a field overwrites an earlier one.
 */
#include "zelk-expand/manifest.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace zelk::expand_tool {
namespace {

using Key = std::vector<std::string>;

// One value as read. For Other, text is the source spelling, such as `2021` for an unquoted
// number; of an array only the strings go to items, the other elements becoming entries of their
// own.
struct Value {
  enum class Kind { String, Bool, Array, Other } kind = Kind::Other;
  std::string text;                // a string's value, a scalar's text
  std::vector<std::string> items;  // the strings of an array
};

// c must be a valid code point, which escape checks first. For 0xE9 the second branch writes 0xC3
// (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void append_utf8(std::string& out, unsigned long c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_bare_key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// Statements are read one at a time; one that does not read is skipped to
// the end of its line, so that an unusual value costs only its own key.
class Reader {
 public:
  explicit Reader(std::string_view text) : t_(text) {}

  std::vector<std::pair<Key, Value>> entries;
  // Headers are kept apart from entries because an empty `[workspace]` yields no entry but still
  // has to be seen.
  std::vector<Key> tables;

  void run() {
    while (skip_blank(true)) {
      if (!statement()) {
        // skip_line stops at the line break and the next skip_blank takes it, so a failed
        // statement still moves the reader forward. Entries stored before the failure stay.
        skip_line();
        continue;
      }
      skip_blank(false);
      if (pos_ < t_.size() && t_[pos_] != '\n') skip_line();
    }
  }

 private:
  int peek(std::size_t ahead = 0) const {
    return pos_ + ahead < t_.size() ? static_cast<unsigned char>(t_[pos_ + ahead]) : -1;
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  void skip_line() {
    while (pos_ < t_.size() && t_[pos_] != '\n') ++pos_;
  }
  // Spaces and comments, and line breaks too when `lines`; false at the end.
  bool skip_blank(bool lines) {
    while (pos_ < t_.size()) {
      const char c = t_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || (lines && c == '\n')) {
        ++pos_;
      } else if (c == '#') {
        skip_line();
      } else {
        break;
      }
    }
    return pos_ < t_.size();
  }

  bool statement() {
    if (eat('[')) {
      // The second bracket must follow at once: `[[bin]]` sets table_ to `bin`, `[]`, and the keys
      // below it are stored under that prefix.
      const bool array = eat('[');
      Key key;
      if (!read_key(key) || !eat(']') || (array && !eat(']'))) return false;
      table_ = key;
      if (array) table_.push_back("[]");  // an element of an array of tables
      tables.push_back(table_);
      return true;
    }
    Key full;
    // Under `[workspace.package]`, `edition = "2021"` is stored as `workspace`, `package`,
    // `edition`.
    return read_assignment(table_, full) && read_value(full, 0);
  }

  // `key =` with the parser left at the value; `full` is `prefix` and the key.
  bool read_assignment(const Key& prefix, Key& full) {
    Key key;
    if (!read_key(key)) return false;
    skip_blank(false);
    if (!eat('=')) return false;
    skip_blank(false);
    full = prefix;
    full.insert(full.end(), key.begin(), key.end());
    return true;
  }

  // Parts are split on dots outside quotes: `a."b.c"` gives `a` and `b.c`. A bare part needs at
  // least one character, so `a..b` fails.
  bool read_key(Key& key) {
    for (;;) {
      skip_blank(false);
      std::string part;
      if (peek() == '"' || peek() == '\'') {
        if (!read_string(part)) return false;
      } else {
        const std::size_t b = pos_;
        while (pos_ < t_.size() && is_bare_key_char(t_[pos_])) ++pos_;
        if (pos_ == b) return false;
        part.assign(t_.substr(b, pos_ - b));
      }
      key.push_back(std::move(part));
      skip_blank(false);
      if (!eat('.')) return true;
    }
  }

  // Leaves pos_ just after the value when it succeeds. The depth limit bounds the recursion on
  // input with many opening brackets.
  bool read_value(const Key& key, int depth) {
    // Arrays and inline tables nest; manifests never nest deeply.
    if (depth > 32) return false;
    const int c = peek();
    if (c == '"' || c == '\'') {
      Value v;
      v.kind = Value::Kind::String;
      if (!read_string(v.text)) return false;
      entries.emplace_back(key, std::move(v));
      return true;
    }
    if (c == '[') {
      ++pos_;
      Value v;
      v.kind = Value::Kind::Array;
      Key inner = key;
      // Elements other than strings are stored under the key plus `[]`, a part no bare key can
      // spell, so they are not mistaken for the key's own value.
      inner.push_back("[]");
      for (;;) {
        skip_blank(true);
        // Tested before an element as well as after one, which admits an empty array and a
        // trailing comma.
        if (eat(']')) break;
        if (peek() == '"' || peek() == '\'') {
          std::string item;
          if (!read_string(item)) return false;
          v.items.push_back(std::move(item));
        } else if (!read_value(inner, depth + 1)) {
          return false;
        }
        skip_blank(true);
        if (eat(']')) break;
        if (!eat(',')) return false;
      }
      entries.emplace_back(key, std::move(v));
      return true;
    }
    if (c == '{') {
      ++pos_;
      skip_blank(false);
      // An inline table stores nothing for itself, only its members: `edition = { workspace = true
      // }` gives the same key as `edition.workspace = true`.
      if (eat('}')) return true;
      for (;;) {
        Key full;
        if (!read_assignment(key, full) || !read_value(full, depth + 1)) return false;
        skip_blank(false);
        if (eat('}')) return true;
        if (!eat(',')) return false;
      }
    }
    // A boolean, number or date: up to what ends a value.
    const std::size_t b = pos_;
    while (pos_ < t_.size() && std::strchr(",]}#\n\r", t_[pos_]) == nullptr) ++pos_;
    // The scan stops at a comment but keeps the blanks before it: `true  # note` has to be trimmed
    // to compare equal to `true`.
    std::string_view text = t_.substr(b, pos_ - b);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return false;
    Value v;
    v.kind = text == "true" || text == "false" ? Value::Kind::Bool : Value::Kind::Other;
    v.text = std::string(text);
    entries.emplace_back(key, std::move(v));
    return true;
  }

  // Basic and literal strings, on one line or on several.
  bool read_string(std::string& out) {
    const char quote = t_[pos_];
    // An empty `""` has no third quote, so it is read as a one-line string that closes at once.
    const bool multi = peek(1) == quote && peek(2) == quote;
    pos_ += multi ? 3 : 1;
    if (multi) {
      // A line break right after the opening quotes is not part of the value.
      if (peek() == '\r' && peek(1) == '\n') ++pos_;
      if (peek() == '\n') ++pos_;
    }
    for (;;) {
      if (pos_ >= t_.size()) return false;
      const char c = t_[pos_];
      if (c == quote && (!multi || (peek(1) == quote && peek(2) == quote))) {
        pos_ += multi ? 3 : 1;
        // Up to two more quotes belong to a multi-line value.
        for (int extra = 0; multi && extra < 2 && peek() == quote; ++extra) {
          // In `"""a"""""` the first three quotes after `a` close the string and the last two are
          // added, giving `a""`.
          out += quote;
          ++pos_;
        }
        return true;
      }
      if (c == '\n' && !multi) return false;
      if (c != '\\' || quote == '\'') {
        out += c;
        ++pos_;
        continue;
      }
      if (!escape(out, multi)) return false;
    }
  }

  bool escape(std::string& out, bool multi) {
    ++pos_;  // the backslash
    const int c = peek();
    ++pos_;
    switch (c) {
      case 'b':
        out += '\b';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'r':
        out += '\r';
        return true;
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case 'u':
      case 'U': {
        const std::size_t digits = c == 'u' ? 4 : 8;
        unsigned long cp = 0;
        for (std::size_t k = 0; k < digits; ++k) {
          // At the end of the text peek gives -1, which neither range accepts, so an escape cut
          // short fails.
          const int h = peek();
          ++pos_;
          if (h >= '0' && h <= '9') {
            cp = cp * 16 + static_cast<unsigned long>(h - '0');
          } else if ((h | 0x20) >= 'a' && (h | 0x20) <= 'f') {
            cp = cp * 16 + static_cast<unsigned long>((h | 0x20) - 'a' + 10);
          } else {
            return false;
          }
        }
        // Surrogates and values above 0x10FFFF have no UTF-8 form.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        append_utf8(out, cp);
        return true;
      }
      default:
        break;
    }
    // A backslash ending a line of a multi-line string joins the lines.
    if (multi && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      // Steps back onto the blank just read, so that the loop drops it with all blanks and line
      // breaks up to the next text.
      --pos_;
      while (pos_ < t_.size() &&
             (t_[pos_] == ' ' || t_[pos_] == '\t' || t_[pos_] == '\r' || t_[pos_] == '\n')) {
        ++pos_;
      }
      return true;
    }
    return false;
  }

  std::string_view t_;
  std::size_t pos_ = 0;
  Key table_;
};

bool starts_with(const Key& key, std::initializer_list<std::string_view> prefix) {
  // Keeps key[i] in range below. A longer key passes, so `[package.metadata]` alone is enough to
  // count as having a package.
  if (key.size() < prefix.size()) return false;
  std::size_t i = 0;
  for (std::string_view p : prefix) {
    if (key[i++] != p) return false;
  }
  return true;
}

bool is(const Key& key, std::initializer_list<std::string_view> path) {
  return key.size() == path.size() && starts_with(key, path);
}

}  // namespace

Manifest parse_manifest(std::string_view text) {
  Reader reader(text);
  reader.run();
  Manifest m;
  // `[project]` is the old name of `[package]`.
  auto normalize = [](Key key) {
    if (!key.empty() && key[0] == "project") key[0] = "package";
    return key;
  };
  for (const Key& raw : reader.tables) {
    const Key t = normalize(raw);
    m.has_package = m.has_package || starts_with(t, {"package"});
    m.has_workspace = m.has_workspace || starts_with(t, {"workspace"});
  }
  for (auto& [raw, v] : reader.entries) {
    const Key k = normalize(raw);
    // Dotted keys at the top, such as `package.name = "x"`, have no header, so the flags are set
    // from entries too.
    m.has_package = m.has_package || starts_with(k, {"package"});
    m.has_workspace = m.has_workspace || starts_with(k, {"workspace"});
    // An unquoted `edition = 2021` is of kind Other and so does not set the edition.
    const bool str = v.kind == Value::Kind::String;
    if (str && is(k, {"package", "name"})) {
      m.name = v.text;
    } else if (str && is(k, {"package", "edition"})) {
      m.edition = v.text;
    } else if (v.kind == Value::Kind::Bool && is(k, {"package", "edition", "workspace"})) {
      m.edition_from_workspace = v.text == "true";
    } else if (str && is(k, {"package", "workspace"})) {
      m.workspace_path = v.text;
    } else if (str && is(k, {"lib", "path"})) {
      m.lib_path = v.text;
    } else if (v.kind == Value::Kind::Array && is(k, {"workspace", "members"})) {
      m.members = v.items;
    } else if (v.kind == Value::Kind::Array && is(k, {"workspace", "exclude"})) {
      m.exclude = v.items;
    } else if (str && is(k, {"workspace", "package", "edition"})) {
      m.workspace_edition = v.text;
    }
  }
  return m;
}

bool read_manifest(const std::filesystem::path& path, Manifest& manifest, std::string& error) {
  // Cleared so that a failed open does not report an older error; if it is still zero afterwards,
  // the fixed text is used.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = errno ? std::strerror(errno) : "cannot open";
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "read error";
    return false;
  }
  // Assigned only after a full read, so on failure the caller's manifest is unchanged.
  manifest = parse_manifest(text);
  return true;
}

}  // namespace zelk::expand_tool
