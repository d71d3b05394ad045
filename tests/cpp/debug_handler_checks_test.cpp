// #[debug_handler] with checks: whole outputs, the spans the checks carry
// (where rustc will point), and the mistakes reported as compile errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "debug_handler/debug_handler.hpp"
#include "harness.hpp"
#include "large_stack.hpp"
#include "lexer/lexer.hpp"
#include "lib/c_abi.h"
#include "zelk-expand/token_text.hpp"

namespace zelk {
namespace {

using testing::canon;
using testing::expand_handler_checks;

// Rust snippets go through `expand_handler_checks`, and the result is compared as token text, as
// `token@span` strings, or as error messages with their positions. The expected block is put
// together from `parts`, `request`, `kSend` and `kValue`, which are the helper functions the
// expansion declares ahead of an uncalled closure that uses them. Their order in an expected
// string is therefore part of the test. The last two tests leave the harness: `lexed` makes a
// token buffer, `through_the_abi` sends it through the C entry point, and the answer is held
// against `debug_handler::expand` or a known internal error.
constexpr const char* kSend = "fn send_future<F: ::std::marker::Send>(_: F) {}";
// `unimplemented!()` has the never type, so `value()` can stand for an argument of whatever type
// the handler takes. It sits in a closure that is not called, so it does not panic. A handler
// without arguments needs no values, and its expected output leaves this declaration out.
constexpr const char* kValue = "fn value<T>() -> T { ::std::unimplemented!() }";

// Holds the bound for the arguments before the last one. With a single argument there is none of
// these, so expected outputs such as that of `h(a: A)` have `request` alone.
std::string parts(std::string_view state) {
  return "fn parts_extractor<T: ::zelk::extract::FromRequestParts<" + std::string(state) +
         ">>() {}";
}
// Holds the bound for the last argument. `M` stands first among the parameters and is left to
// inference, which is why the calls are written `request_extractor::<_, A>()`.
std::string request(std::string_view state) {
  return "fn request_extractor<M, T: ::zelk::extract::FromRequest<" + std::string(state) +
         ", M>>() {}";
}

// Whole outputs are compared, so a helper declared without need fails a case just as a missing
// check does.
TEST(DebugHandlerChecks, WholeOutputs) {
  struct Case {
    const char* name;
    const char* source;
    std::string expected;
  };
  // In the second case `State<App>` sets the state to `App`, `a` and `s` are checked as parts and
  // `Json<B>` as the request, and three arguments give three `value()` calls. The pattern
  // `Json(b)` leaves no trace, because just the type behind the colon is used. In the last case
  // the item spells `value`, `send_future`, `T`, `M` and `F`, so the declarations take a `0`
  // suffix, while `parts_extractor` is not spelled there and stays plain.
  const Case cases[] = {
      {"no arguments, nothing returned: only the future is checked",
       "#[debug_handler] async fn h() {}",
       std::string("const _: () = {") + kSend + "let _ = || { send_future(h()); }; };"},
      {"the state from `State<T>`, the last argument from the whole request",
       "#[debug_handler] pub async fn h(a: Path<u32>, s: State<App>, Json(b): Json<B>) -> "
       "String { x }",
       "const _: () = {" + parts("App") + request("App") +
           "fn response<T: ::zelk::response::IntoResponse>() {}" + kSend + kValue +
           "let _ = || { parts_extractor::<Path<u32>>(); parts_extractor::<State<App>>(); "
           "request_extractor::<_, Json<B> >(); response::<String>(); "
           "send_future(h(value(), value(), value())); }; };"},
      {"`state = T` wins over the arguments; `()` without either",
       "#[debug_handler(state = crate::Outer,)] async fn h(s: State<Inner>) {}",
       "const _: () = {" + request("crate::Outer") + kSend + kValue +
           "let _ = || { request_extractor::<_, State<Inner> >(); send_future(h(value())); }; };"},
      {"no state at all is `()`", "#[debug_handler] async fn h(a: A) {}",
       "const _: () = {" + request("()") + kSend + kValue +
           "let _ = || { request_extractor::<_, A>(); send_future(h(value())); }; };"},
      {"one state type written two ways is one state type",
       "#[debug_handler] async fn h(a: State<App>, b: zelk::extract::State<App>) {}",
       "const _: () = {" + parts("App") + request("App") + kSend + kValue +
           "let _ = || { parts_extractor::<State<App>>(); "
           "request_extractor::<_, zelk::extract::State<App> >(); "
           "send_future(h(value(), value())); }; };"},
      {"an `impl Trait` return type is checked through the future's output",
       "#[debug_handler] async fn h() -> impl IntoResponse { () }",
       std::string("const _: () = {") +
           "fn response_output<F: ::std::future::Future<Output = T>, T: "
           "::zelk::response::IntoResponse>(_: F) {}" +
           kSend + "let _ = || { response_output(h()); send_future(h()); }; };"},
      {"qualifiers, attributes, patterns with paths, a where clause",
       "#[debug_handler] #[inline] pub(crate) async unsafe fn h(#[allow(unused)] mut a: A, "
       "zelk::X { y }: B, (c, d): (C, D)) -> R where R: Send {}",
       "const _: () = {" + parts("()") + request("()") +
           "fn response<T: ::zelk::response::IntoResponse>() {}" + kSend + kValue +
           "let _ = || { parts_extractor::<A>(); parts_extractor::<B>(); "
           "request_extractor::<_, (C, D)>(); response::<R>(); "
           "send_future(h(value(), value(), value())); }; };"},
      // Which arguments exist under `#[cfg]` is rustc's to decide.
      {"a conditional argument leaves only the return type to check",
       "#[debug_handler] async fn h(#[cfg(test)] a: A, b: B) -> R {}",
       "const _: () = { fn response<T: ::zelk::response::IntoResponse>() {}"
       "let _ = || { response::<R>(); }; };"},
      {"and with an `impl Trait` return type nothing",
       "#[debug_handler] async fn h(#[cfg_attr(x, y)] a: A) -> impl R {}",
       "const _: () = { let _ = || {}; };"},
      // Each name the checks declare must not capture or shadow the user's.
      {"names the item spells are not declared again",
       "#[debug_handler(state = T)] async fn value(a: [u8; send_future], b: M) -> F {}",
       "const _: () = {fn parts_extractor<T0: ::zelk::extract::FromRequestParts<T>>() {}"
       "fn request_extractor<M0, T0: ::zelk::extract::FromRequest<T, M0>>() {}"
       "fn response<T0: ::zelk::response::IntoResponse>() {}"
       "fn send_future0<F0: ::std::marker::Send>(_: F0) {}"
       "fn value0<T0>() -> T0 { ::std::unimplemented!() }"
       "let _ = || { parts_extractor::<[u8; send_future]>(); request_extractor::<_, M>(); "
       "response::<F>(); send_future0(value(value0(), value0())); }; };"},
  };
  for (const Case& c : cases) {
    const testing::Expanded e = expand_handler_checks(c.source);
    EXPECT_TRUE(e.ok) << c.name << "\n" << e.code;
    EXPECT_TRUE(e.errors.empty()) << c.name << "\n" << e.code;
    // `canon` brings the expected Rust to the form of `e.code`, so the line breaks and spacing of
    // the strings above need not match the printer's.
    EXPECT_EQ(e.code, canon(c.expected)) << c.name;
  }
}

// rustc reports an unmet bound at the turbofish's type and a future that is
// not Send at the call: those tokens carry the spans of what the user wrote.
TEST(DebugHandlerChecks, ChecksCarryTheSpansOfWhatTheyCheck) {
  // Two arguments and an `impl` return type bring out the four kinds of call in one expansion:
  // parts, request, output and future.
  const testing::Expanded e = expand_handler_checks(
      "#[debug_handler] async fn handle(a: Path<u32>, b: Json<B>) -> impl Into { x }");
  ASSERT_TRUE(e.ok) << e.code;
  // An entry is the token's text, `@`, and the source token its span starts from: `(@Into` is an
  // opening parenthesis that carries the span of `Into`.
  const std::vector<std::string> spans = e.token_spans();
  // A helper's name occurs twice, in its declaration and in its call. The declaration carries the
  // attribute's span, so passing over entries with `@debug_handler` leads to the call, whose spans
  // matter here.
  const auto statement = [&](std::string_view first) {
    const auto at = std::find_if(spans.begin(), spans.end(), [&](const std::string& s) {
      // `rfind` with position 0 is a prefix test. The `@` added to the name keeps a longer name
      // with the same beginning from matching.
      return s.rfind(std::string(first) + "@", 0) == 0 && s.find("@debug_handler") == s.npos;
    });
    // The lambda returns an iterator, and gtest's `ASSERT_NE` would need a function returning
    // void, so the check is an `EXPECT_NE`.
    EXPECT_NE(at, spans.end()) << first;
    return at;
  };
  auto at = statement("parts_extractor");
  // The first five tokens belong to the call up to the type's own first token and share the span
  // of `Path`. The sixth is the `<` the user wrote, which keeps its own.
  EXPECT_EQ(std::vector<std::string>(at, at + 6),
            (std::vector<std::string>{"parts_extractor@Path", ":@Path", ":@Path", "<@Path",
                                      "Path@Path", "<@<"}));
  at = statement("request_extractor");
  // Offset 6 passes over `request_extractor`, `:`, `:`, `<`, `_` and `,` to reach the type.
  EXPECT_EQ(*(at + 6), "Json@Json");
  // The output check spans the return type, from `impl` to `Into`.
  at = statement("response_output");
  // The name takes the start of the return type and the parenthesis its end, so an error on the
  // call covers both. Even the handler's name is at `impl` here, unlike in the `send_future` call
  // below.
  EXPECT_EQ(std::vector<std::string>(at, at + 3),
            (std::vector<std::string>{"response_output@impl", "(@Into", "handle@impl"}));
  at = statement("send_future");
  EXPECT_EQ(
      std::vector<std::string>(at, at + 4),
      (std::vector<std::string>{"send_future@handle", "(@handle", "handle@handle", "(@handle"}));
}

// Each source must give exactly one error, also where it holds two mistakes.
TEST(DebugHandlerChecks, MistakesAreOneErrorAtTheTokenToChange) {
  struct Case {
    const char* source;
    const char* message;
    const char* at;
  };
  // An item of the wrong kind is marked whole, its attributes included: `#[inline] const X: u8 =
  // 1;` is 26 characters from column 18, so `1:18-1:44`. Where input ends too early inside
  // parentheses, the error sits on the closing one, as column 24 in `(state =)`. Two different
  // state types are nobody's single token, so that error goes to the attribute's name.
  const Case cases[] = {
      {"#[debug_handler] struct S { a: u8 }", "`#[debug_handler]` goes on a function", "1:18-1:36"},
      {"#[debug_handler] #[inline] const X: u8 = 1;", "`#[debug_handler]` goes on a function",
       "1:18-1:44"},
      {"#[debug_handler] pub fn h() {}", "handlers must be `async` functions", "1:22-1:24"},
      {"#[debug_handler] async fn h<T: X, 'a>(t: T) {}",
       "`#[debug_handler]` doesn't support generic functions", "1:28-1:38"},
      {"#[debug_handler] async fn h(a: A, t: Option<impl X>) {}",
       "`#[debug_handler]` doesn't support generic functions", "1:38-1:52"},
      {"#[debug_handler] async fn h(&self) {}", "handlers must not take `self`", "1:30-1:34"},
      {"#[debug_handler] async fn h(&'a mut self, a: A) {}", "handlers must not take `self`",
       "1:37-1:41"},
      {"#[debug_handler] async fn h(mut self: Box<Self>) {}", "handlers must not take `self`",
       "1:33-1:37"},
      // The checks run in order: not async before generic, generic before `self`.
      {"#[debug_handler] fn h<T>(&self) {}", "handlers must be `async` functions", "1:18-1:20"},
      {"#[debug_handler] async fn h<T>(&self) {}",
       "`#[debug_handler]` doesn't support generic functions", "1:28-1:31"},
      {"#[debug_handler(stat = A)] async fn h() {}", "expected `state`", "1:17-1:21"},
      {"#[debug_handler(state = A, state = B)] async fn h() {}", "`state` specified more than once",
       "1:28-1:33"},
      {"#[debug_handler(state A)] async fn h() {}", "expected `=`", "1:23-1:24"},
      {"#[debug_handler(state = A B)] async fn h() {}", "expected `,`", "1:27-1:28"},
      {"#[debug_handler(state =)] async fn h() {}",
       "unexpected end of input, expected one of: "
       "`for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, `<`, `dyn`, square "
       "brackets, `*`, `&`, `!`, `impl`, `_`, lifetime",
       "1:24-1:25"},
      {"#[debug_handler] async fn h(a: State<A>, b: State<B>) {}",
       "can't infer state type, please add `#[debug_handler(state = MyStateType)]` attribute",
       "1:3-1:16"},
      {"#[debug_handler] async fn h(a) {}", "unexpected end of input, expected `:`", "1:30-1:31"},
  };
  for (const Case& c : cases) {
    const testing::Expanded e = expand_handler_checks(c.source);
    EXPECT_FALSE(e.ok) << c.source;
    // Stops the test before `errors[0]` is read from an empty list.
    ASSERT_EQ(e.errors.size(), 1u) << c.source << "\n" << e.code;
    EXPECT_EQ(e.errors[0].message, c.message) << c.source;
    EXPECT_EQ(e.errors[0].at, c.at) << c.source;
  }
}

// `nested(2)` is `Option<Option<u8>>`, and depth 0 is plain `u8`.
std::string nested(int depth) {
  std::string ty;
  for (int i = 0; i < depth; ++i) ty += "Option<";
  ty += "u8";
  for (int i = 0; i < depth; ++i) ty += ">";
  return ty;
}

// Types nest as deep as the parser accepts, in the arguments and in the
// signature; deeper is one clean error, on an ordinary thread's stack too.
TEST(DebugHandlerChecks, DeepTypesAreCheckedOrRejectedCleanly) {
  const std::string fits = nested(testing::kAcceptedDepth);
  // The accepted depth runs with a large stack, while the inputs that are too deep run below on
  // the test's own thread. The limit has to stop those before an ordinary stack is used up.
  testing::run_with_large_stack([&] {
    const testing::Expanded e = expand_handler_checks("#[debug_handler(state = " + fits +
                                                      ")] async fn h(a: " + fits + ") {}");
    EXPECT_TRUE(e.ok);
    EXPECT_NE(e.code.find("request_extractor ::< _ , Option"), std::string::npos);
  });
  const std::string too_deep = nested(100000);
  // The state, an argument and the return type are tried one by one, so the limit must hold in
  // each of these places.
  for (const std::string& source : {"#[debug_handler(state = " + too_deep + ")] async fn h() {}",
                                    "#[debug_handler] async fn h(a: " + too_deep + ") {}",
                                    "#[debug_handler] async fn h() -> " + too_deep + " {}"}) {
    const testing::Expanded e = expand_handler_checks(source);
    EXPECT_FALSE(e.ok);
    ASSERT_EQ(e.errors.size(), 1u);
    EXPECT_EQ(e.errors[0].message, "nesting too deep");
  }
}

// Spans are numbered from 1 in the order the lexer asks for them. None is 0, the call site that
// the tests below pass.
TokenBuffer lexed(std::string_view rust) {
  TokenBuffer b;
  Span next = 1;
  EXPECT_TRUE(lex(
                  rust, [&](std::uint32_t, std::uint32_t) { return next++; }, b)
                  .ok());
  return b;
}

// Returns a copy of the output tokens and sets `ok` to the entry point's return value, which must
// agree with the flag in the output record.
TokenBuffer through_the_abi(const TokenBuffer& input, int& ok) {
  zelk_output out{};
  // zelk::Token has the record's layout (checked in lib/c_abi.cpp).
  ok =
      zelk_debug_handler_checks(reinterpret_cast<const zelk_token*>(input.tokens.data()),
                                input.tokens.size(), input.text.data(), input.text.size(), 0, &out);
  EXPECT_EQ(ok, out.ok);
  TokenBuffer got;
  got.tokens.assign(reinterpret_cast<const Token*>(out.tokens),
                    reinterpret_cast<const Token*>(out.tokens) + out.token_count);
  got.text.assign(out.text, out.text_length);
  // The tokens and the text are copied into `got` before this call, since the output's pointers
  // must not be read after it.
  zelk_output_free(&out);
  return got;
}

TEST(DebugHandlerChecks, TheCAbiEntryGivesWhatTheCoreGives) {
  // The entry takes one token stream, with the attribute's arguments as a leading parenthesised
  // group and the item after it. The second and third sources fail, one on the item's kind and one
  // on the argument `x`.
  for (const char* source : {"(state = A) async fn h(a: Path<u32>, b: B) -> R {}", "() struct S;",
                             "(x) async fn h() {}"}) {
    const TokenBuffer input = lexed(source);
    int ok = -1;
    const TokenBuffer got = through_the_abi(input, ok);
    const Result<TokenBuffer> direct = debug_handler::expand(input, 0);
    EXPECT_EQ(ok == 1, direct.ok()) << source;
    // `value()` holds tokens just on success. After a failure the core has an error where the C
    // entry has tokens, so only the flags are compared.
    if (direct.ok()) {
      EXPECT_EQ(to_string(got), to_string(direct.value())) << source;
    }
  }
}

// The arguments' group is the caller's to write: without it, or with records
// the core cannot read, the answer is an internal error, never a crash.
TEST(DebugHandlerChecks, InputWithoutTheArgumentsGroupIsAnInternalError) {
  // The stream starts with `async` where the arguments group belongs.
  TokenBuffer input = lexed("async fn h() {}");
  int ok = -1;
  TokenBuffer got = through_the_abi(input, ok);
  EXPECT_EQ(ok, 0);
  EXPECT_NE(to_string(got).find("internal error in zelk_macros: no attribute arguments"),
            std::string::npos);
  // The whole source is 15 bytes long, so a token ending at 99 cannot be right. The group is still
  // absent, yet the message now names token 0, which shows that the records are checked first.
  input.tokens[0].end = 99;
  got = through_the_abi(input, ok);
  EXPECT_EQ(ok, 0);
  EXPECT_NE(to_string(got).find("malformed token input (token 0"), std::string::npos);
  // An empty buffer has zero tokens and zero text, and must be answered as a failure as well.
  got = through_the_abi(TokenBuffer{}, ok);
  EXPECT_EQ(ok, 0);
}

}  // namespace
}  // namespace zelk
