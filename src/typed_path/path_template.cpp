#include "typed_path/path_template.hpp"

#include <cstdint>
#include <utility>

#include "lexer/lexer.hpp"
#include "tokens/vec.hpp"

namespace zelk::typed_path {

Status parse_path(const LitStr& path, Vec<Segment>& segments) {
  const std::string_view value = path.value;
  if (value.empty()) {
    return Error::at(path.span, "paths must start with a `/`. Use \"/\" for root routes");
  }
  if (value.front() != '/') return Error::at(path.span, "paths must start with a `/`");

  std::size_t start = 0;
  while (true) {
    const std::size_t slash = value.find('/', start);
    const std::string_view piece = value.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Only the first character marks a capture: `:*x` names `*x`, `a:b` is fixed.
    if (!piece.empty() && (piece.front() == ':' || piece.front() == '*')) {
      segments.push_back(
          Segment::capture(std::string(piece.substr(1)), path.span, piece.front() == '*'));
    } else {
      segments.push_back(Segment::fixed(std::string(piece)));
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return {};
}

namespace {

bool has_ident_chars(std::string_view name) {
  return is_valid_ident(name) || is_keyword(name);
}

// `gen` is reserved from edition 2024 on; a raw `r#gen` is valid in every
// edition, so it is bound raw like the keywords of all editions.
bool needs_raw(std::string_view name) {
  return is_keyword(name) || name == "gen";
}

std::string_view without_raw_prefix(std::string_view name) {
  return name.substr(0, 2) == "r#" ? name.substr(2) : name;
}

// The capture names seen so far: open addressing over a table at least
// twice the number of segments, so that a path of many captures stays
// linear. Holds views; the segments outlive it.
class NameSet {
 public:
  explicit NameSet(std::size_t most) {
    std::size_t size = 16;
    while (size < 2 * most) size *= 2;
    slots_.resize(size);
  }
  // False when `name` was there already.
  bool insert(std::string_view name) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      if (slots_[i].data() == nullptr) {
        slots_[i] = name.empty() ? std::string_view("", 0) : name;
        return true;
      }
      if (slots_[i] == name) return false;
    }
  }

 private:
  Vec<std::string_view> slots_;  // a null data() marks a free slot
};

bool is_bindable(std::string_view name) {
  if (name.substr(0, 2) == "r#") {
    const std::string_view rest = name.substr(2);
    return has_ident_chars(rest) && can_be_raw_ident(rest);
  }
  // A bare keyword is written as a raw identifier, so only those that can
  // be raw are accepted.
  if (is_keyword(name)) return can_be_raw_ident(name);
  return is_valid_ident(name);
}

}  // namespace

Status check_capture_names(const Vec<Segment>& segments) {
  // `:type` and `:r#type` bind the same name.
  NameSet seen(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& segment = segments[i];
    if (!segment.is_capture()) continue;
    if (segment.text.empty()) {
      return Error::at(segment.span,
                       "empty capture name in path: `:` and `*` must be followed by a name");
    }
    if (!is_bindable(segment.text)) {
      return Error::at(segment.span, {"invalid capture name `", segment.text,
                                      "` in path: capture names must be identifiers"});
    }
    if (!seen.insert(without_raw_prefix(segment.text))) {
      return Error::at(segment.span,
                       {"capture `", segment.text, "` appears more than once in path"});
    }
    // The router names the parameter by the capture's text, `r#` and all,
    // while the field `r#type` deserialises from `type`: every request would
    // fail.
    if (segment.text.size() != without_raw_prefix(segment.text).size()) {
      const std::string_view marker = segment.wildcard ? "*" : ":";
      const std::string_view name = without_raw_prefix(segment.text);
      return Error::at(segment.span,
                       {"raw capture name `", segment.text, "` in path: write `", marker, name,
                        "`, which a field `", segment.text, "` matches"});
    }
    if (segment.wildcard && i + 1 != segments.size()) {
      return Error::at(segment.span, {"wildcard capture `", segment.text,
                                      "` must be the last segment of the path"});
    }
  }
  return {};
}

Vec<Ident> captures_from_path(const Vec<Segment>& segments) {
  Vec<Ident> captures;
  for (const Segment& segment : segments) {
    if (!segment.is_capture()) continue;
    const std::string_view name = without_raw_prefix(segment.text);
    Ident ident;
    ident.span = segment.span;
    // `:type` can only be bound as `r#type`.
    ident.raw = name.size() != segment.text.size() || needs_raw(name);
    ident.name = std::string(name);
    captures.push_back(std::move(ident));
  }
  return captures;
}

std::string format_str_from_path(const Vec<Segment>& segments) {
  std::string out;
  bool first = true;
  for (const Segment& segment : segments) {
    out.append(first ? "" : "/");
    first = false;
    if (segment.is_capture()) {
      out.append("{").append(without_raw_prefix(segment.text)).append("}");
      continue;
    }
    // Each brace doubled: the text up to and with it, then the brace again.
    std::string_view rest = segment.text;
    for (std::size_t brace; (brace = rest.find_first_of("{}")) != std::string_view::npos;) {
      out.append(rest.substr(0, brace + 1));
      out.append(rest.substr(brace, 1));
      rest.remove_prefix(brace + 1);
    }
    out.append(rest);
  }
  return out;
}

std::string with_number(std::string_view word, std::size_t n) {
  char digits[20];  // the most a 64-bit value needs
  std::size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  std::string out;
  out.reserve(word.size() + sizeof digits - at);
  out.append(word);
  out.append(digits + at, sizeof digits - at);
  return out;
}

std::string simple_pluralize(std::size_t count, std::string_view word) {
  std::string out = with_number("", count);
  out += ' ';
  out += word;
  if (count != 1) out += 's';
  return out;
}

}  // namespace zelk::typed_path
