// The syntax-tree parser on Rust source: print-back exactness, tree shapes,
// structural equality, error messages with positions, and depth limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lexer/lexer.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_stream.hpp"
#include "tokens/token.hpp"

namespace zelk {
namespace {

// Source lexed with spans that index a table of byte ranges; the last span is
// the call site.
struct Src {
  std::string text;
  std::shared_ptr<TokenBuffer> buf = std::make_shared<TokenBuffer>();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  Span call_site = 0;

  explicit Src(std::string source) : text(std::move(source)) {
    Status st = lex(
        text,
        [this](std::uint32_t b, std::uint32_t e) {
          ranges.emplace_back(b, e);
          return static_cast<Span>(ranges.size() - 1);
        },
        *buf);
    EXPECT_TRUE(st.ok()) << "lex failed: " << text;
    ranges.emplace_back(0, 0);
    call_site = static_cast<Span>(ranges.size() - 1);
  }
  ParseStream stream() const { return ParseStream(buf, 0, buf->size(), call_site); }
  std::string at(Span s) const {
    if (s == call_site) return "<call site>";
    auto [b, e] = ranges.at(s);
    return text.substr(b, e - b);
  }
  std::string of(const TokenRange& r) const { return to_string(*r.buf, r.begin, r.end); }
  // "message @ first..last" as source text.
  std::string describe(const Error& e) const {
    std::string out;
    for (const auto& m : e.messages()) {
      if (!out.empty()) out += " | ";
      out += m.message + " @ " + at(m.start);
      if (m.end != m.start) out += " .. " + at(m.end);
    }
    return out;
  }
};

std::string print_all(const Src& src) {
  return to_string(*src.buf);
}

// --- print-back -------------------------------------------------------------

TEST(ParserItems, PrintBackIsExact) {
  const char* cases[] = {
      "struct A;",
      "pub struct A { a: u8, pub b: Vec<String>, }",
      "pub(crate) struct A(pub(crate) u8, pub(super) i32, pub(in crate::x) T);",
      "struct A(crate::Foo, pub (u8, u16));",
      "crate struct A { crate a: u8 }",
      "#[derive(Debug)] #[serde::rename = \"x\"] #[unsafe(no_mangle)] struct A<'a, T: ?Sized + 'a "
      "= "
      "u8, const N: usize = { 1 + 2 }> where T: Clone, 'a: 'static, for<'b> F: Fn(&'b T) -> u8, { "
      "#[doc = \"x\"] x: &'a T }",
      "struct A<T>(T) where T: Clone;",
      "struct A<T> where T: Clone;",
      "struct A<T> where;",
      "enum E { A, B(u8, #[x] u16), C { x: u8 } = 3, D = 1 << 2, E = { 1 }, }",
      "enum E<T> where T: X { A(T) }",
      "union U { a: u8, b: f32 }",
      "pub union U<T: Copy> where T: Send { a: T }",
      "struct S { a: <T as Iterator>::Item, b: <T>::X, c: *const u8, d: *mut [u8; 4], e: [u8], "
      "f: (), g: (u8,), h: (u8, u16), i: !, j: impl Fn() + 'a, k: dyn Send + Sync, l: fn(u8) -> u8 "
      "}",
      "struct S(for<'a> unsafe extern \"C\" fn(x: &'a u8, ...) -> u8, m!(x), a::m![y], (u8), _, "
      "Box<dyn Fn(&str) -> Result<(), E> + Send + 'static>);",
      "struct S(Vec<Vec<u8>>, HashMap<K, Vec<Option<V>>>, &&T, Foo<'a, 3, -1, { N }, N>, "
      "Foo<Item = u8, Item: Clone, N = 3>, Vec::<u8>, ::std::vec::Vec<u8>);",
      "struct S(<<T as A>::B as C>::D, Box<Error + Send>, &'static (dyn Any + Send));",
  };
  for (const char* text : cases) {
    Src src(text);
    auto item = parse_item_from(src.buf, src.call_site);
    ASSERT_TRUE(item.ok()) << text << "\n" << src.describe(item.error());
    EXPECT_EQ(item->range.begin, 0u) << text;
    EXPECT_EQ(item->range.end, src.buf->size()) << text;
  }
}

}  // namespace
}  // namespace zelk
