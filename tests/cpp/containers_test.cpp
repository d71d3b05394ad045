#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "syntax/ast.hpp"
#include "syntax/fresh_names.hpp"
#include "tokens/optional.hpp"
#include "tokens/token_text.hpp"
#include "tokens/vec.hpp"

namespace zelk {
namespace {

// Long enough that a moved-from or freed string shows (no small-string buffer).
std::string long_name(int i) {
  return "a_name_longer_than_the_inline_buffer_" + std::to_string(i);
}

TEST(Vec, AppendingAnElementOfItselfWhileGrowing) {
  Vec<std::string> v;
  v.push_back(long_name(0));
  for (int i = 1; i < 40; ++i) {
    v.push_back(v.front());    // by reference, across a reallocation
    v.emplace_back(v.back());  // the same through emplace
  }
  ASSERT_EQ(v.size(), 79u);
  for (const std::string& s : v) EXPECT_EQ(s, long_name(0));
}

TEST(Vec, CopiesMovesAndShrinks) {
  Vec<std::string> v{long_name(1), long_name(2), long_name(3)};
  Vec<std::string> copy = v;
  Vec<std::string> moved = static_cast<Vec<std::string>&&>(v);
  EXPECT_TRUE(v.empty());
  ASSERT_EQ(copy.size(), 3u);
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(copy[2], long_name(3));
  EXPECT_EQ(moved[0], long_name(1));
  copy = moved;
  copy.resize(1);
  EXPECT_EQ(copy.size(), 1u);
  copy.resize(3);
  EXPECT_EQ(copy[2], "");
  copy.pop_back();
  EXPECT_EQ(copy.back(), "");
  copy.clear();
  EXPECT_TRUE(copy.empty());
}

// An element whose construction throws leaves the vector as it was, and
// frees the storage it was to grow into (the sanitizer build checks leaks).
struct Throws {
  explicit Throws(bool fail) : name(long_name(7)) {
    if (fail) throw std::runtime_error("no");
  }
  std::string name;
};

TEST(Vec, AThrowingConstructorLosesNothing) {
  Vec<Throws> v;
  v.emplace_back(false);
  while (v.size() < v.capacity()) v.emplace_back(false);
  const std::size_t size = v.size();
  EXPECT_THROW(v.emplace_back(true), std::runtime_error);
  ASSERT_EQ(v.size(), size);
  EXPECT_EQ(v.back().name, long_name(7));
}

// Appends of every length the copy distinguishes (up to 3, 4-7, 8-16,
// longer) keep every byte, also when the bytes come from the text itself
// across a growth, and an assign from the text itself keeps its bytes too.
TEST(TokenText, AppendsKeepEveryByteAlsoFromItself) {
  TokenText text;
  std::string expected;
  for (std::size_t n = 0; n < 40; ++n) {
    const std::string piece = long_name(static_cast<int>(n)).substr(0, n);
    text.append(piece.data(), piece.size());
    expected += piece;
  }
  ASSERT_EQ(std::string_view(text), expected);
  for (int round = 0; round < 12; ++round) {
    const std::size_t half = text.size() / 2;
    text.append(text.data() + half, text.size() - half);  // grows past its capacity
    expected += expected.substr(half);
  }
  ASSERT_EQ(std::string_view(text), expected);
  text.push_back('!');
  expected += '!';
  EXPECT_EQ(text.back(), '!');
  text.assign(text.data() + 5, 20);
  EXPECT_EQ(std::string_view(text), expected.substr(5, 20));
  text.assign(std::string_view("fresh"));
  EXPECT_EQ(text, "fresh");
  char* const bytes = text.release();
  EXPECT_EQ(std::string_view(bytes, 5), "fresh");
  EXPECT_TRUE(text.empty());
  std::free(bytes);
}

TEST(Optional, HoldsReplacesAndDrops) {
  Optional<std::string> o;
  EXPECT_FALSE(o);
  o = long_name(1);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(*o, long_name(1));
  Optional<std::string> copy = o;
  o.emplace(long_name(2));
  EXPECT_EQ(*copy, long_name(1));
  EXPECT_EQ(o->size(), long_name(2).size());
  copy = Optional<std::string>();
  EXPECT_FALSE(copy);
  o.reset();
  EXPECT_FALSE(o.has_value());
}

// Past its first few calls FreshNames looks candidates up in a hash index;
// it must hand out the same names a pass over the names would.
TEST(FreshNames, TheIndexAgreesWithThePass) {
  Item item;
  FreshNames names(item);
  std::string spelled[50];  // `add` keeps views: they outlive `names`' use
  for (int i = 0; i < 50; ++i) {
    spelled[i] = i % 2 ? "T" : "T" + std::to_string(i / 2);
    names.add(spelled[i]);
  }
  // Spelled: T, T0..T24. Each call takes its result.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(names.fresh("T", true), "T" + std::to_string(25 + i));
  names.add("S");  // a literal lives on
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(names.fresh("S", true), "S" + std::to_string(i)) << i;
  }
  EXPECT_EQ(names.fresh("U"), "U");
}

}  // namespace
}  // namespace zelk
