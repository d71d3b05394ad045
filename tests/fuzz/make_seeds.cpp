// make_seeds ITEMS_DIR OUT_DIR
//
// Turns the committed snippets (one Rust item each, with its `#[derive]`)
// into the seeds of the targets that take the derive's input: OUT_DIR/source
// gets the item without its derive attributes behind a plain header and
// behind one that wraps invisible groups and makes a `$crate`; OUT_DIR/abi
// gets the item's tokens as C ABI records, for the derive it names.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "abi_records.hpp"
#include "lexer/lexer.hpp"
#include "lib/c_abi.h"
#include "tokens/token.hpp"

namespace {

namespace fs = std::filesystem;
using zelk::Delimiter;
using zelk::Span;
using zelk::TokenBuffer;
using zelk::TokenKind;

constexpr std::string_view kDerives[] = {"FromRequest", "FromRequestParts", "TypedPath", "FromRef"};

void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Index into kDerives of the first of ours that `#[derive(...)]` at `hash`
// names, or -1 when it is no derive attribute.
int derive_at(const TokenBuffer& b, std::uint32_t hash) {
  const std::uint32_t bracket = hash + 1;
  if (bracket >= b.size() || b.tokens[hash].kind != TokenKind::Punct || b.text_of(hash) != "#" ||
      b.tokens[bracket].kind != TokenKind::Group || b.tokens[bracket].delim != Delimiter::Bracket ||
      bracket + 1 >= b.tokens[bracket].end || b.text_of(bracket + 1) != "derive") {
    return -1;
  }
  for (std::uint32_t i = bracket + 2; i < b.tokens[bracket].end; ++i) {
    for (int k = 0; k < 4; ++k) {
      if (b.tokens[i].kind == TokenKind::Ident && b.text_of(i) == kDerives[k]) return k;
    }
  }
  return 4;  // someone else's derive
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds ITEMS_DIR OUT_DIR\n");
    return 2;
  }
  const fs::path out = argv[2];
  fs::create_directories(out / "source");
  fs::create_directories(out / "abi");
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(argv[1])) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::uint32_t rng = 0x2545f491;
  const auto next = [&] { return rng = rng * 1103515245u + 12345u, rng >> 16; };
  int written = 0;
  for (const fs::path& path : files) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges{{0, 0}};
    TokenBuffer lexed;
    const zelk::Status st = zelk::lex(
        text,
        [&](std::uint32_t b, std::uint32_t e) {
          ranges.emplace_back(b, e);
          return static_cast<Span>(ranges.size() - 1);
        },
        lexed);
    if (!st.ok()) {
      std::fprintf(stderr, "%s: does not lex, skipped\n", path.c_str());
      continue;
    }
    // The item as a derive receives it: its derive attributes gone.
    int derive = -1;
    TokenBuffer item;
    std::string source;
    std::uint32_t copied = 0;
    for (std::uint32_t i = 0; i < lexed.size(); i = lexed.tokens[i].end) {
      const int d = derive_at(lexed, i);
      if (d < 0) {
        item.append_range(lexed, i, lexed.tokens[i].end);
        continue;
      }
      if (derive < 0 && d < 4) derive = d;
      const std::uint32_t bracket = i + 1;
      source += text.substr(copied, ranges[lexed.tokens[i].span].first - copied);
      copied = ranges[lexed.tokens[bracket].close_span].second;
      i = bracket;  // the loop steps past the bracket group
    }
    source += text.substr(copied);
    if (derive < 0 || derive > 3) derive = 3;

    const std::string stem = path.stem().string();
    std::string plain(12, '\0');
    plain[0] = static_cast<char>(0x20 | derive << 3);
    write(out / "source" / (stem + ".plain"), plain + source);
    std::string shaped(12, '\0');
    shaped[0] = static_cast<char>(0x20 | derive << 3 | 4 | (1 + next() % 3));
    for (int k = 1; k < 12; ++k) shaped[k] = static_cast<char>(next());
    write(out / "source" / (stem + ".shaped"), shaped + source);

    std::string abi;
    abi += static_cast<char>(derive);
    abi += static_cast<char>(item.size() & 0xff);
    abi += static_cast<char>(item.size() >> 8 & 0xff);
    const std::vector<zelk_token> records = zelk::fuzz::to_records(item);
    abi.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(zelk_token));
    abi += item.text;
    if (item.size() <= 0xffff) write(out / "abi" / stem, abi);
    ++written;
  }
  std::printf("%d seeds from %zu snippets\n", written, files.size());
  return 0;
}
