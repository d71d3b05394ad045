// Status and Error as values: the side a status is on and the messages it
// carries survive copies, moves and assignments, and a successful status
// reads as holding an empty error.
#include "errors/error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zelk {
namespace {

Status fails_at(Span span) {
  return Error::at(span, "failed here");
}

Status passes() {
  return {};
}

// ZELK_TRY returns the first failure and goes on after a success.
Status first_failure(bool fail_first, bool fail_second, int& reached) {
  reached = 0;
  ZELK_TRY(fail_first ? fails_at(1) : passes());
  reached = 1;
  ZELK_TRY(fail_second ? fails_at(2) : passes());
  reached = 2;
  return {};
}

TEST(Status, KeepsItsSideAndMessages) {
  const Status ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_TRUE(ok.error().messages().empty());

  Status failed = Error::spanning(3, 4, std::string("spanning"));
  ASSERT_FALSE(failed.ok());
  const Status copy = failed;
  const Status moved = std::move(failed);
  for (const Status* s : {&copy, &moved}) {
    ASSERT_FALSE(s->ok());
    ASSERT_EQ(s->error().messages().size(), 1u);
    EXPECT_EQ(s->error().messages()[0].message, "spanning");
    EXPECT_EQ(s->error().messages()[0].start, 3u);
    EXPECT_EQ(s->error().messages()[0].end, 4u);
  }

  // Assignment in both directions, and from a copy of itself.
  Status s = copy;
  s = Status();
  EXPECT_TRUE(s.ok());
  EXPECT_TRUE(s.error().messages().empty());
  s = fails_at(9);
  const Status same = s;
  s = same;
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().messages()[0].start, 9u);
  Error taken = std::move(s).error();
  EXPECT_EQ(taken.messages()[0].message, "failed here");
}

TEST(Status, TryReturnsTheFirstFailure) {
  int reached = -1;
  EXPECT_TRUE(first_failure(false, false, reached).ok());
  EXPECT_EQ(reached, 2);
  const Status second = first_failure(false, true, reached);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().messages()[0].start, 2u);
  EXPECT_EQ(reached, 1);
  const Status first = first_failure(true, true, reached);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().messages()[0].start, 1u);
  EXPECT_EQ(reached, 0);
}

// Literal and std::string messages make the same error.
TEST(Error, LiteralAndStringMessagesAgree) {
  const Error a = Error::at(5, "text");
  const Error b = Error::at(5, std::string("text"));
  const Error c = Error::spanning(5, 6, "text");
  ASSERT_EQ(a.messages().size(), 1u);
  EXPECT_EQ(a.messages()[0].message, b.messages()[0].message);
  EXPECT_EQ(a.messages()[0].end, 5u);
  EXPECT_EQ(c.messages()[0].end, 6u);
  Error both = a;
  both.combine(c);
  ASSERT_EQ(both.messages().size(), 2u);
  EXPECT_EQ(both.messages()[1].end, 6u);
}

// A message in pieces is the pieces in order, empty ones and embedded NULs
// kept; the spans are those given.
TEST(Error, MessageInPieces) {
  const std::string name = "id";
  const Error a = Error::at(3, {"capture `", name, "` ", "", "twice"});
  const Error b = Error::spanning(3, 9, {std::string_view("a\0b", 3), "!"});
  const Error c = Error::at(4, {});
  ASSERT_EQ(a.messages().size(), 1u);
  EXPECT_EQ(a.messages()[0].message, "capture `id` twice");
  EXPECT_EQ(a.messages()[0].start, 3u);
  EXPECT_EQ(a.messages()[0].end, 3u);
  EXPECT_EQ(b.messages()[0].message, std::string("a\0b!", 4));
  EXPECT_EQ(b.messages()[0].end, 9u);
  EXPECT_EQ(c.messages()[0].message, "");
  EXPECT_EQ(join({"a", "", "bc"}), "abc");
}

}  // namespace
}  // namespace zelk
