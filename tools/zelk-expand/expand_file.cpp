/*
 * Lexes one source file and expands the derives found on its items, also noting the modules and
 * types it declares. expand_source checks and lexes the text, then hands the tokens to a Scanner,
 * which goes through them item by item and calls itself for the bodies of inline modules. For each
 * item it reads the attributes, finds the item's end, builds the macro's input and stores the
 * expansion. An item the parser cannot read is stepped over by its token structure, so the scan
 * continues behind it. `mod name;` declarations are only recorded here, for the caller to follow.
 */
#include "zelk-expand/expand_file.hpp"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "debug_handler/debug_handler.hpp"
#include "lexer/lexer.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_stream.hpp"

namespace zelk::expand_tool {
namespace {

using Buf = std::shared_ptr<const TokenBuffer>;

// Does not check the index, so callers have to keep i inside the buffer. Spacing is ignored:
// either colon of `::` matches.
bool is_punct(const TokenBuffer& b, std::uint32_t i, char ch) {
  const Token& t = b.tokens[i];
  return t.kind == TokenKind::Punct && b.text_of(t).size() == 1 && b.text_of(t)[0] == ch;
}

bool is_group(const TokenBuffer& b, std::uint32_t i, Delimiter d) {
  const Token& t = b.tokens[i];
  return t.kind == TokenKind::Group && t.delim == d;
}

// Raw identifiers do not match, so a name like `r#mod` is not taken for the keyword.
bool is_ident(const TokenBuffer& b, std::uint32_t i, std::string_view name) {
  const Token& t = b.tokens[i];
  return t.kind == TokenKind::Ident && !t.raw && b.text_of(t) == name;
}

// The table's position is the enumerator's value.
static_assert(kMacros[static_cast<std::size_t>(Macro::FromRequest)].name == "FromRequest");
static_assert(kMacros[static_cast<std::size_t>(Macro::FromRequestParts)].name ==
              "FromRequestParts");
static_assert(kMacros[static_cast<std::size_t>(Macro::TypedPath)].name == "TypedPath");
static_assert(kMacros[static_cast<std::size_t>(Macro::FromRef)].name == "FromRef");

// The cast from index to enumerator rests on the assertions above. Names of other derives, such as
// `Clone`, give nullopt.
std::optional<Macro> derive_named(std::string_view name) {
  for (std::size_t i = 0; i < kMacros.size(); ++i) {
    if (kMacros[i].kind == MacroKind::Derive && kMacros[i].name == name) {
      return static_cast<Macro>(i);
    }
  }
  return std::nullopt;
}

// An outer attribute: `hash` is its `#`, `end` is past its bracket group.
struct AttrRange {
  std::uint32_t hash;
  std::uint32_t end;
  bool is_derive;
};

// The attribute whose bracket group is at `bracket`: if it is
// `#[derive(a::B, C)]`, appends the derives of ours it names, by the last
// segment of each path. Returns whether it is a derive.
bool read_derive(const TokenBuffer& b, std::uint32_t bracket,
                 std::vector<std::pair<Macro, Span>>& found) {
  const Token& g = b.tokens[bracket];
  std::uint32_t i = bracket + 1;
  if (i >= g.end || !is_ident(b, i, "derive")) return false;
  std::uint32_t list = i + 1;
  // The list has to be the last tree in the brackets, hence the comparison of the two ends.
  if (list >= g.end || !is_group(b, list, Delimiter::Parenthesis) || b.tokens[list].end != g.end) {
    return false;
  }
  bool in_path = false;  // within a path whose last identifier is at `last_ident`
  std::uint32_t last_ident = 0;
  // Called at each comma and once after the loop, as the last path need not have a comma after it.
  // After a trailing comma in_path is already false and the call does nothing.
  auto finish_path = [&] {
    if (!in_path) return;
    const Token& t = b.tokens[last_ident];
    if (!t.raw) {
      if (auto m = derive_named(b.text_of(t))) found.emplace_back(*m, t.span);
    }
    in_path = false;
  };
  // A token's `end` is the index after its whole tree, so the loop visits only the list's top
  // level. In `zelk::FromRef, Clone`, last_ident moves from `zelk` to `FromRef`, the comma records
  // FromRef, and Clone matches nothing.
  for (std::uint32_t k = list + 1; k < b.tokens[list].end; k = b.tokens[k].end) {
    if (is_punct(b, k, ',')) {
      finish_path();
    } else if (b.tokens[k].kind == TokenKind::Ident) {
      in_path = true;
      last_ident = k;
    } else if (!is_punct(b, k, ':')) {
      in_path = false;  // not a plain path; never one of ours
    }
  }
  finish_path();
  return true;
}

// Whether the attribute whose bracket group is at `bracket` is
// `#[debug_handler]` or `#[debug_handler(...)]`, by the last segment of its
// path; `args` is then its parenthesis group (0 when it has none).
bool read_debug_handler(const TokenBuffer& b, std::uint32_t bracket, std::uint32_t& args) {
  const std::uint32_t end = b.tokens[bracket].end;
  std::uint32_t i = bracket + 1;
  std::uint32_t last = 0;
  // Reads the path and stops at the first token that is neither an identifier nor a colon. In
  // `#[zelk::debug_handler(x)]`, `last` ends on `debug_handler` and i on the parentheses.
  while (i < end && (b.tokens[i].kind == TokenKind::Ident || is_punct(b, i, ':'))) {
    if (b.tokens[i].kind == TokenKind::Ident) last = i;
    ++i;
  }
  // Zero can mean "none" because an identifier inside the brackets has an index of at least 1. The
  // same holds for `args`.
  if (last == 0 || !is_ident(b, last, "debug_handler")) return false;
  args = 0;
  if (i == end) return true;
  if (!is_group(b, i, Delimiter::Parenthesis) || b.tokens[i].end != end) return false;
  args = i;
  return true;
}

// The name after `struct`, `enum`, `union` or `mod` among the item's
// top-level trees [i, end), which start after its attributes.
std::optional<std::string> item_name(const TokenBuffer& b, std::uint32_t i, std::uint32_t end) {
  // Moves by whole trees, so the contents of `pub(crate)` are not examined. The keyword has to be
  // followed by an identifier: in `fn union() {}` a group follows `union`, and the result is
  // nullopt.
  while (i < end && !is_punct(b, i, ';') && !is_group(b, i, Delimiter::Brace)) {
    std::uint32_t next = b.tokens[i].end;
    if ((is_ident(b, i, "struct") || is_ident(b, i, "enum") || is_ident(b, i, "union") ||
         is_ident(b, i, "mod")) &&
        next < end && b.tokens[next].kind == TokenKind::Ident) {
      return std::string(b.text_of(b.tokens[next]));
    }
    i = next;
  }
  return std::nullopt;
}

// The string of a `#[path = "..."]` among `attrs`, the first one as rustc takes.
std::optional<std::string> path_attr(const TokenBuffer& b, const Vec<Attribute>& attrs) {
  for (const Attribute& a : attrs) {
    const Ident* name = a.path.as_ident();
    if (a.style != AttrStyle::Outer || a.meta != MetaKind::NameValue || !name || name->raw ||
        name->name != "path") {
      continue;
    }
    // The value has to be a single literal that ends the attribute; a macro call in its place is
    // passed over, and the next attribute is tried.
    std::uint32_t value = a.eq + 1;
    if (value + 1 != a.range.end || value >= b.size() ||
        b.tokens[value].kind != TokenKind::Literal) {
      continue;
    }
    std::string text;
    if (decode_string_literal(b.text_of(b.tokens[value]), text)) return text;
  }
  return std::nullopt;
}

// Holds the state of one file's scan: the results so far and the stack of inline modules around
// the current position. Call scan on the whole file, then take once.
class Scanner {
 public:
  Scanner(Buf buf, std::size_t max_derives, bool handler_checks)
      : buf_(std::move(buf)), max_(max_derives), handler_checks_(handler_checks) {}

  // Handles the sibling items in [begin, end), which is the whole file or the body of an inline
  // module. `end_span` is the place given to the parser for the end of that range.
  void scan(std::uint32_t begin, std::uint32_t end, Span end_span) {
    const TokenBuffer& b = *buf_;
    std::uint32_t i = begin;
    // Once the limit on derives is reached, the scan stops entirely, so later items and modules
    // are not recorded either.
    while (i < end && out_.derives.size() < max_) {
      // Inner attributes of the file or module.
      if (i + 2 < end && is_punct(b, i, '#') && is_punct(b, i + 1, '!') &&
          is_group(b, i + 2, Delimiter::Bracket)) {
        i = b.tokens[i + 2].end;
        continue;
      }
      // The parser starts here, at the attributes. The macro inputs are put together from `attrs`
      // and the part from body_begin on, so that single attributes can be left out.
      std::uint32_t item_begin = i;
      std::vector<AttrRange> attrs;
      std::vector<std::pair<Macro, Span>> derives;
      std::optional<std::size_t> handler;  // the `#[debug_handler]` among `attrs`
      std::uint32_t handler_args = 0;
      while (i + 1 < end && is_punct(b, i, '#') && is_group(b, i + 1, Delimiter::Bracket)) {
        std::uint32_t attr_end = b.tokens[i + 1].end;
        attrs.push_back({i, attr_end, read_derive(b, i + 1, derives)});
        // Only the first such attribute is checked; a further one stays in the input like other
        // attributes.
        if (handler_checks_ && !handler && read_debug_handler(b, i + 1, handler_args)) {
          handler = attrs.size() - 1;
        }
        i = attr_end;
      }
      std::uint32_t body_begin = i;

      ParseContext ctx(*buf_);
      ParseStream in = ctx.stream(item_begin, end, end_span);
      auto item = parse_item(in);
      std::uint32_t item_end;
      // Each round has to move forward or the loop would not end. A parse that consumed nothing
      // therefore counts as failed, and skip_unparsed_item passes at least one tree or returns
      // `end`.
      if (item.ok() && in.position() > item_begin) {
        item_end = in.position();
      } else {
        item_end = skip_unparsed_item(body_begin, end);
      }

      std::optional<std::string> name = item_name(b, body_begin, item_end);
      // Comes before the derives and before the search of a module's body, which fixes the order
      // of the outputs.
      if (handler && out_.derives.size() < max_) {
        run_handler_checks(attrs, *handler, handler_args, body_begin, item_end);
      }
      // Also done for an item that did not parse, so the macro gets to report the problem itself.
      // Names and modules are recorded only from parsed items.
      if (!derives.empty()) run(attrs, body_begin, item_end, derives, name);
      if (item.ok() && name) {
        if (item->kind == ItemKind::Mod) {
          module(*item, *name, body_begin, item_end);
        } else if (item->kind == ItemKind::Struct || item->kind == ItemKind::Enum ||
                   item->kind == ItemKind::Union) {
          out_.items.push_back({path_to(*name), false});
        }
      }
      i = item_end;
    }
  }

  FileExpansion take() && { return std::move(out_); }

 private:
  // The path within this file: inside modules `a` and `b`, the name `C` gives a, b, C. The file's
  // own module path is not included.
  std::vector<std::string> path_to(const std::string& name) const {
    std::vector<std::string> path;
    for (const InlineModule& m : inside_) path.push_back(m.name);
    path.push_back(name);
    return path;
  }

  // `mod name;` is recorded for the crate walk; the body of `mod name { ... }`
  // is searched like the file.
  void module(const Item& item, const std::string& name, std::uint32_t body_begin,
              std::uint32_t item_end) {
    const TokenBuffer& b = *buf_;
    // The last tree tells the two forms apart: `;` for a module in another file, a brace group for
    // an inline one.
    std::uint32_t last = last_tree(body_begin, item_end);
    if (last >= item_end) return;
    if (is_punct(b, last, ';')) {
      out_.items.push_back({path_to(name), true});
      out_.mod_decls.push_back({inside_, name, path_attr(b, item.attrs), b.tokens[body_begin].span,
                                b.tokens[last].span});
    } else if (is_group(b, last, Delimiter::Brace) && inside_.size() < kMaxModDepth) {
      // The depth test above bounds the recursion between scan and this method. A module nested
      // deeper is neither recorded nor searched.
      out_.items.push_back({path_to(name), true});
      // Has to be in place during the nested scan, since path_to and the recorded declarations
      // read the stack, and has to be removed afterwards so that later siblings get the right
      // path.
      inside_.push_back({name, path_attr(b, item.attrs)});
      scan(last + 1, b.tokens[last].end, b.tokens[last].close_span);
      inside_.pop_back();
    }
  }

  // Past the first `;` or brace group: enough to get over an item the parser
  // does not read, so that the items after it are still found.
  std::uint32_t skip_unparsed_item(std::uint32_t i, std::uint32_t end) const {
    const TokenBuffer& b = *buf_;
    // Reached when attributes stand at the end of the range with no item after them.
    if (i >= end) return end;
    while (i < end) {
      bool stop = is_punct(b, i, ';') || is_group(b, i, Delimiter::Brace);
      // Steps over whole trees, so the `;` in `[u8; 4]` does not end the item.
      i = b.tokens[i].end;
      if (stop) break;
    }
    return i;
  }

  // `end` indices lead only forward, so the last tree is found by walking from the front. An empty
  // range returns `end`.
  std::uint32_t last_tree(std::uint32_t begin, std::uint32_t end) const {
    std::uint32_t last = end;
    for (std::uint32_t k = begin; k < end; k = buf_->tokens[k].end) last = k;
    return last;
  }

  // Builds one input and shares it among all derives of the item. Every derive attribute is left
  // out, also those naming other derives, as rustc does; the remaining attributes stay, because
  // they may configure the macro.
  void run(const std::vector<AttrRange>& attrs, std::uint32_t body_begin, std::uint32_t item_end,
           const std::vector<std::pair<Macro, Span>>& derives,
           const std::optional<std::string>& name) {
    auto input = std::make_shared<TokenBuffer>();
    for (const AttrRange& a : attrs) {
      if (!a.is_derive) input->append_range(*buf_, a.hash, a.end);
    }
    input->append_range(*buf_, body_begin, item_end);
    Buf shared = std::move(input);
    std::vector<std::string> path = name ? path_to(*name) : std::vector<std::string>{};
    for (const auto& [macro, call_site] : derives) {
      // The limit can fall within one item: with one place left, `derive(FromRequest, FromRef)`
      // expands only FromRequest.
      if (out_.derives.size() >= max_) return;
      out_.derives.push_back({macro, call_site, expand_with(macro, *shared, call_site), path});
    }
  }

  // The arguments as one parenthesis group, then the item without the
  // attribute, as the bridge hands them to the checks.
  void run_handler_checks(const std::vector<AttrRange>& attrs, std::size_t handler,
                          std::uint32_t args, std::uint32_t body_begin, std::uint32_t item_end) {
    const TokenBuffer& b = *buf_;
    const std::uint32_t bracket = attrs[handler].hash + 1;
    std::uint32_t name = bracket + 1;
    for (std::uint32_t k = name; k < b.tokens[bracket].end; ++k) {
      if (b.tokens[k].kind == TokenKind::Ident) name = k;
    }
    const Span call_site = b.tokens[name].span;
    TokenBuffer input;
    // The group is written even when the attribute has no arguments, and is then empty with the
    // call site as its closing span.
    const std::uint32_t group = input.open_group(Delimiter::Parenthesis, call_site);
    // Copies only the contents, as the parentheses themselves come from open_group and
    // close_group.
    if (args != 0) input.append_range(b, args + 1, b.tokens[args].end);
    input.close_group(group, args != 0 ? b.tokens[args].close_span : call_site);
    for (std::size_t a = 0; a < attrs.size(); ++a) {
      // Unlike in run, derive attributes are kept; only the handler attribute itself is removed.
      if (a != handler) input.append_range(b, attrs[a].hash, attrs[a].end);
    }
    input.append_range(b, body_begin, item_end);
    Expansion checks = run_guarded(
        [&]() -> Result<TokenBuffer> { return debug_handler::expand(input, call_site); },
        call_site);
    // Stored among the derives, so it counts towards the limit. The path stays empty, since
    // item_name finds no name for a function.
    out_.derives.push_back({Macro::DebugHandler, call_site, std::move(checks), {}});
  }

  Buf buf_;
  std::size_t max_;
  bool handler_checks_;
  // The enclosing inline modules, outermost first, each with its `#[path]` if it has one. Empty at
  // the top level of the file.
  std::vector<InlineModule> inside_;
  FileExpansion out_;
};

}  // namespace

Result<FileExpansion> expand_source(SourceFile& file, std::size_t max_derives, Edition edition,
                                    bool handler_checks) {
  // Comes before lexing, so that invalid bytes are reported at their position; the span covers the
  // first one only.
  if (auto bad = file.first_invalid_utf8()) {
    Span s = file.make_span(*bad, *bad + 1);
    return Error::at(s, "stream did not contain valid UTF-8");
  }
  auto tokens = std::make_shared<TokenBuffer>();
  const auto spans = [&file](std::uint32_t begin, std::uint32_t end) {
    return file.make_span(begin, end);
  };
  ZELK_TRY(lex(file.text(), spans, *tokens, edition));
  // End of input: an empty span at the end of the file.
  auto size = static_cast<std::uint32_t>(file.text().size());
  Span eof = file.make_span(size, size);
  // Read before the buffer is moved into the scanner, after which `tokens` is null.
  std::uint32_t count = tokens->size();
  Scanner scanner(std::move(tokens), max_derives, handler_checks);
  scanner.scan(0, count, eof);
  return std::move(scanner).take();
}

// Keeps only the derives of expand_source; the recorded items and module declarations are dropped.
Result<std::vector<DeriveOutput>> expand_file(SourceFile& file, std::size_t max_derives,
                                              Edition edition) {
  auto expansion = expand_source(file, max_derives, edition);
  if (!expansion) return std::move(expansion).error();
  return std::move(expansion->derives);
}

}  // namespace zelk::expand_tool
