// corpus-check [DIR]: lexes every `.rs` file under DIR (default: the cargo
// registry) by the rules of its crate's edition (read from the Cargo.toml of
// its package), parses every module-level struct, enum and union (also inside
// inline `mod x { ... }`), prints each back and checks it token for token and
// span for span against its input. Field types are printed back and parsed
// again on their own, which catches a type range that stops short.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lexer/lexer.hpp"
#include "quote/builder.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_stream.hpp"
#include "tokens/token.hpp"
#include "zelk-expand/package.hpp"
#include "zelk-expand/token_text.hpp"

namespace fs = std::filesystem;
using namespace zelk;

namespace {

struct Counts {
  std::size_t files = 0;
  std::size_t by_edition[4] = {};
  std::size_t lexed = 0;
  std::size_t items = 0;
  std::size_t identical = 0;
  std::size_t not_modules = 0;
  std::size_t nested_items = 0;
  std::size_t nested_failures = 0;
  std::size_t failures = 0;
};

struct File {
  std::string path;
  std::string text;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  Span call_site = 0;

  std::string where(Span s) const {
    if (s >= ranges.size() || s == call_site) return path + ":<end>";
    std::uint32_t off = ranges[s].first;
    std::size_t line = 1, col = 1;
    for (std::uint32_t i = 0; i < off && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    return path + ":" + std::to_string(line) + ":" + std::to_string(col);
  }
};

void fail(Counts& counts, const std::string& at, const std::string& reason) {
  ++counts.failures;
  std::cout << "FAIL " << at << ": " << reason << "\n";
}

std::string describe(const File& file, const Error& e) {
  std::string out;
  for (const auto& m : e.messages()) {
    if (!out.empty()) out += "; ";
    out += m.message + " at " + file.where(m.start);
  }
  return out;
}

bool same_spans(const TokenBuffer& a, std::uint32_t a_begin, const TokenBuffer& b,
                std::uint32_t b_begin, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const Token& x = a.tokens[a_begin + i];
    const Token& y = b.tokens[b_begin + i];
    if (x.span != y.span || x.close_span != y.close_span || x.spacing != y.spacing) return false;
  }
  return true;
}

// Prints `range` back through the builder and compares it with the input.
bool prints_back(const TokenRange& range) {
  Builder b(0);
  b.tokens(range);
  TokenBuffer out = std::move(b).finish();
  const std::uint32_t count = range.end - range.begin;
  return out.size() == count &&
         tokens_equal(out, 0, out.size(), *range.buf, range.begin, range.end) &&
         same_spans(out, 0, *range.buf, range.begin, count);
}

// A field type printed on its own must parse again as the same kind of type.
bool type_reparses(const Type& ty, std::string& why) {
  auto copy = std::make_shared<TokenBuffer>();
  copy->append_range(*ty.range.buf, ty.range.begin, ty.range.end);
  auto again = parse_type_from(*copy, 0);
  if (!again.ok()) {
    why = "field type `" + to_string(*copy) +
          "` does not parse on its own: " + again.error().messages().front().message;
    return false;
  }
  if (again->kind != ty.kind) {
    why = "field type `" + to_string(*copy) + "` changes kind when parsed on its own";
    return false;
  }
  return true;
}

bool fields_reparse(const Fields& fields, std::string& why) {
  for (const Field& f : fields.fields)
    if (!type_reparses(f.ty, why)) return false;
  return true;
}

void check_item(const File& file, const Item& item, Counts& counts) {
  ++counts.items;
  const std::string at = file.where(item.range.first_span(file.call_site));
  if (!prints_back(item.range)) return fail(counts, at, "printed tokens differ from the input");
  std::string why;
  bool ok = fields_reparse(item.fields, why);
  for (const Variant& v : item.variants) ok = ok && fields_reparse(v.fields, why);
  if (!ok) return fail(counts, at, why);
  // The printed item parses again to the same shape.
  auto copy = std::make_shared<TokenBuffer>();
  copy->append_range(*item.range.buf, item.range.begin, item.range.end);
  auto again = parse_item_from(*copy, 0);
  if (!again.ok()) return fail(counts, at, "printed item does not parse again");
  if (again->kind != item.kind || again->fields.fields.size() != item.fields.fields.size() ||
      again->variants.size() != item.variants.size() ||
      again->generics.params.size() != item.generics.params.size())
    return fail(counts, at, "printed item parses to a different shape");
  ++counts.identical;
}

// Items of one module body; recurses into inline modules.
void check_items(const File& file, ParseStream in, Counts& counts, int depth) {
  auto inner = parse_inner_attributes(in);
  if (!inner.ok()) return fail(counts, file.path, describe(file, inner.error()));
  while (!in.is_empty()) {
    auto item = parse_item(in);
    if (!item.ok()) return fail(counts, file.path, describe(file, item.error()));
    switch (item->kind) {
      case ItemKind::Struct:
      case ItemKind::Enum:
      case ItemKind::Union:
        check_item(file, *item, counts);
        break;
      case ItemKind::Mod: {
        // The body is the last tree of the item, when it is braced.
        const TokenBuffer& buf = *item->range.buf;
        std::uint32_t last = item->range.begin;
        for (std::uint32_t i = item->range.begin; i < item->range.end; i = buf.tokens[i].end)
          last = i;
        const Token& body = buf.tokens[last];
        if (body.kind == TokenKind::Group && body.delim == Delimiter::Brace && depth < 64)
          check_items(file, in.context().stream(last + 1, body.end, body.close_span), counts,
                      depth + 1);
        break;
      }
      default:
        break;
    }
  }
}

// `--deep`: also structs, enums and unions written anywhere else (function
// bodies, impl blocks, macro bodies) where an item may start. Macro bodies
// hold `$name` fragments, so these failures are listed but do not fail the run.
void check_nested(const File& file, const std::shared_ptr<const TokenBuffer>& buf, Counts& counts) {
  for (std::uint32_t g = 0; g < buf->size(); ++g) {
    const Token& group = buf->tokens[g];
    if (group.kind != TokenKind::Group || group.delim != Delimiter::Brace) continue;
    bool item_start = true;
    std::uint32_t i = g + 1;
    while (i < group.end) {
      if (item_start) {
        ParseContext probe_ctx(*buf);
        ParseStream probe = probe_ctx.stream(i, group.end, group.close_span);
        const bool prefix_ok = parse_outer_attributes(probe).ok() && parse_visibility(probe).ok();
        const bool keyword = probe.peek_ident("struct") || probe.peek_ident("enum") ||
                             (probe.peek_ident("union") && probe.peek_any_ident(1));
        if (prefix_ok && keyword && probe.peek_any_ident(1)) {
          ParseContext ctx(*buf);
          ParseStream in = ctx.stream(i, group.end, group.close_span);
          auto item = parse_item(in);
          ++counts.nested_items;
          if (item.ok()) {
            i = in.position();
            continue;
          }
          ++counts.nested_failures;
          std::cout << "NESTED " << describe(file, item.error()) << "\n";
        }
      }
      const Token& t = buf->tokens[i];
      item_start = (t.kind == TokenKind::Punct && buf->text_of(t) == ";") ||
                   (t.kind == TokenKind::Group && t.delim != Delimiter::Parenthesis);
      i = t.end;
    }
  }
}

bool g_deep = false;

// The edition of the package a file belongs to: that of the nearest
// Cargo.toml above it. Looked up once per directory.
Edition edition_of(const fs::path& file, Counts& counts) {
  static std::map<fs::path, Edition> by_dir;
  const fs::path dir = file.parent_path();
  if (auto it = by_dir.find(dir); it != by_dir.end()) return it->second;
  Edition edition = expand_tool::kLoneFileEdition;
  if (auto manifest = expand_tool::find_manifest_upward(dir)) {
    std::string error;
    if (!expand_tool::crate_edition(manifest->parent_path(), edition, error)) {
      fail(counts, manifest->string(), error);
    }
  }
  return by_dir[dir] = edition;
}

void check_file(const fs::path& path, Counts& counts) {
  ++counts.files;
  const Edition edition = edition_of(path, counts);
  ++counts.by_edition[static_cast<int>(edition)];
  File file;
  file.path = path.string();
  std::ifstream is(path, std::ios::binary);
  std::stringstream ss;
  ss << is.rdbuf();
  file.text = ss.str();
  auto buf = std::make_shared<TokenBuffer>();
  Status st = lex(
      file.text,
      [&file](std::uint32_t b, std::uint32_t e) {
        file.ranges.emplace_back(b, e);
        return static_cast<Span>(file.ranges.size() - 1);
      },
      *buf, edition);
  file.call_site = static_cast<Span>(file.ranges.size());
  if (!st.ok()) return fail(counts, file.path, "lex: " + describe(file, st.error()));
  ++counts.lexed;
  // Some files hold an expression for `include!`/`include_str!`, not items.
  if (!buf->tokens.empty() && buf->tokens[0].kind == TokenKind::Literal) {
    ++counts.not_modules;
    std::cout << "skipped, an expression for include!: " << file.path << "\n";
    return;
  }
  std::shared_ptr<const TokenBuffer> shared = buf;
  ParseContext ctx(*shared);
  check_items(file, ctx.stream(file.call_site), counts, 0);
  if (g_deep) check_nested(file, shared, counts);
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  if (arg < argc && std::string(argv[arg]) == "--deep") {
    g_deep = true;
    ++arg;
  }
  const fs::path root = arg < argc ? fs::path(argv[arg]) : fs::path("/usr/share/cargo/registry");
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".rs") files.push_back(it->path());
  }
  if (ec) {
    std::cerr << "corpus-check: cannot read " << root << ": " << ec.message() << "\n";
    return 2;
  }
  std::sort(files.begin(), files.end());
  Counts counts;
  for (const auto& f : files) check_file(f, counts);
  std::cout << "files: " << counts.files
            << " (editions 2015, 2018, 2021, 2024: " << counts.by_edition[0] << ", "
            << counts.by_edition[1] << ", " << counts.by_edition[2] << ", " << counts.by_edition[3]
            << ")\n"
            << "files lexed: " << counts.lexed << "\n"
            << "files skipped (an expression, not a module): " << counts.not_modules << "\n"
            << "items parsed: " << counts.items << "\n"
            << "items printed back identically: " << counts.identical << "\n"
            << "failures: " << counts.failures << "\n";
  if (g_deep)
    std::cout << "nested items tried: " << counts.nested_items << "\n"
              << "nested items failed: " << counts.nested_failures << "\n";
  return counts.failures == 0 ? 0 : 1;
}
