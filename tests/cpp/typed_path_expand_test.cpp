// #[derive(TypedPath)] from Rust source to output: whole outputs for the three
// struct shapes, the attribute grammar, spans, and every error with its place.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"
#include "lexer/lexer.hpp"
#include "tokens/token.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk::typed_path {
namespace {

// Expected Rust text goes through canon, the printer's form. Adjacent
// punctuation in the text is joint, so the expectation also fixes which pairs
// are joined.
using zelk::testing::canon;
using zelk::testing::expand_derive;
using zelk::testing::Expanded;

// The checks here are non-fatal, so the printed output comes back even from a failed derive and
// the caller's comparison still runs. Each error is reported with its message and place, which
// tells more than the mismatch of two long strings would.
std::string expand_ok(const std::string& source) {
  Expanded out = expand_derive(source);
  EXPECT_TRUE(out.ok) << source;
  for (const auto& e : out.errors) ADD_FAILURE() << source << "\n  " << e.message << " @ " << e.at;
  return out.code;
}

// "1:a-1:b" of `text` where it follows `prefix` in a one-line source.
std::string at(std::string_view source, std::string_view prefix, std::string_view text) {
  // The first match wins, so `prefix` must be chosen to make the needle appear first at the wanted
  // place. In two attributes that both hold `rejection`, the prefix `#[typed_path(` picks the
  // second one if the first opens with a path literal.
  const std::string needle = std::string(prefix) + std::string(text);
  const std::size_t found = source.find(needle);
  EXPECT_NE(found, std::string_view::npos) << needle;
  // `found` counts from 0 and columns from 1, and the end column is exclusive. In
  // `#[derive(TypedPath)] #[typed_path(1)]` with prefix `(` and text `1`, the needle is found at
  // 33, so the column is 33 + 1 + 1 = 35 and the result is `1:35-1:36`.
  const std::size_t col = found + prefix.size() + 1;
  return "1:" + std::to_string(col) + "-1:" + std::to_string(col + text.size());
}

// The `TypedPath` and `Display` implementations of `UserPath`. They are shared by the tests with
// and without a rejection, because `rejection(...)` changes only the third implementation. Text
// appended to this must go through `canon` together with it, as the constant itself is not in the
// printer's form.
const char* const kUserPathItems12 =
    "#[automatically_derived] impl ::zelk_extra::routing::TypedPath for UserPath {"
    "  const PATH: &'static str = \"/users/:id\"; }"
    "#[automatically_derived] impl ::std::fmt::Display for UserPath {"
    "  #[allow(clippy::unnecessary_to_owned)]"
    "  fn fmt(&self, f: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result {"
    "    let Self { id, } = self;"
    "    ::std::write!(f, \"/users/{id}\", id = ::zelk_extra::__private::utf8_percent_encode("
    "        & ::std::string::ToString::to_string(id), ::zelk_extra::__private::PATH_SEGMENT,))"
    "  }"
    "}";

// The third implementation for structs written with braces or parentheses, which hands the request
// to the `Path` extractor and unwraps it. `map_err` is pasted directly after the `map` call, so it
// must be empty or start with a dot. Unit structs don't fit this shape, since they compare the
// request's path themselves, and their tests spell the implementation out.
std::string path_extractor_impl(std::string_view name, std::string_view rejection_type,
                                std::string_view map_err) {
  return "#[::zelk::async_trait] #[automatically_derived]"
         " impl<S> ::zelk::extract::FromRequestParts<S> for " +
         std::string(name) +
         " where S: ::std::marker::Send + ::std::marker::Sync, { type Rejection = " +
         std::string(rejection_type) +
         "; async fn from_request_parts(parts: &mut ::zelk::http::request::Parts, state: &S,)"
         " -> ::std::result::Result<Self, Self::Rejection> {"
         " ::zelk::extract::Path::from_request_parts(parts, state).await.map(|path| path.0)" +
         std::string(map_err) + " } }";
}

// The `Rejection` type when the attribute names none: the one `Path<Self>` already fails with. The
// error then has the right type as it is, which is why callers pass this together with an empty
// `map_err`.
const char* const kPathRejection =
    "<::zelk::extract::Path<Self> as ::zelk::extract::FromRequestParts<S>>::Rejection";

// The base case. The field's type `u32` is nowhere in the expected text: the output reaches the
// field through `ToString` and the `Path` extractor only.
TEST(TypedPathExpand, NamedFieldsWithoutRejection) {
  EXPECT_EQ(
      expand_ok("#[derive(TypedPath)] #[typed_path(\"/users/:id\")] struct UserPath { id: "
                "u32 }"),
      canon(std::string(kUserPathItems12) + path_extractor_impl("UserPath", kPathRejection, "")));
}

// With a rejection, the extractor's error is converted through `From`, so the user's type must
// implement that for the rejection of `Path<Self>`. The blank in `From< ` followed by `<::`
// matters: without it the two `<` would be read as a joint pair and the expected text would no
// longer match.
TEST(TypedPathExpand, NamedFieldsWithRejection) {
  EXPECT_EQ(
      expand_ok("#[derive(TypedPath)] #[typed_path(\"/users/:id\", rejection(MyRejection))] "
                "struct UserPath { id: u32 }"),
      canon(std::string(kUserPathItems12) +
            path_extractor_impl(
                "UserPath", "MyRejection",
                ".map_err(|rejection| { <MyRejection as ::std::convert::From< "
                "<::zelk::extract::Path<Self> as ::zelk::extract::FromRequestParts<S>>::Rejection"
                ">>::from(rejection) })")));
}

// The argument of `rejection` may be a path with a leading `::` and generic arguments, and it
// appears twice in the output, as the associated type and in the conversion. `E` is declared
// nowhere in the source, so the derive must copy the tokens without resolving them. The struct has
// braces but no fields, which still gives a `let Self {} = self;` and a comma after the format
// string.
TEST(TypedPathExpand, RejectionPathIsCopiedAsWritten) {
  EXPECT_EQ(
      expand_ok("#[derive(TypedPath)] #[typed_path(\"/\", rejection(::errors::Wrapped<E>))] "
                "struct Root {}"),
      canon("#[automatically_derived] impl ::zelk_extra::routing::TypedPath for Root {"
            "  const PATH: &'static str = \"/\"; }"
            "#[automatically_derived] impl ::std::fmt::Display for Root {"
            "  #[allow(clippy::unnecessary_to_owned)]"
            "  fn fmt(&self, f: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result {"
            "    let Self {} = self; ::std::write!(f, \"/\",) } }" +
            path_extractor_impl(
                // The user's tokens keep their own spacing: `>` and `<` stand alone.
                "Root", "::errors::Wrapped<E> ",
                ".map_err(|rejection| { < ::errors::Wrapped<E> as ::std::convert::From< "
                "<::zelk::extract::Path<Self> as ::zelk::extract::FromRequestParts<S>>::Rejection"
                ">>::from(rejection) })")));
}

// The struct declares `post_id` before `id`, the template has them the other way round, and both
// the pattern and the arguments of `write!` must follow the template. Binding by name makes this
// order harmless. The wildcard `*post_id` becomes `{post_id}` in the format string, just like a
// `:` capture, while `PATH` keeps the `*`.
TEST(TypedPathExpand, NamedCapturesInTemplateOrderWhateverTheFieldOrder) {
  EXPECT_EQ(expand_ok("#[derive(TypedPath)] #[typed_path(\"/users/:id/posts/*post_id\")] "
                      "struct P { post_id: u32, id: u32 }"),
            canon("#[automatically_derived] impl ::zelk_extra::routing::TypedPath for P {"
                  "  const PATH: &'static str = \"/users/:id/posts/*post_id\"; }"
                  "#[automatically_derived] impl ::std::fmt::Display for P {"
                  "  #[allow(clippy::unnecessary_to_owned)]"
                  "  fn fmt(&self, f: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result {"
                  "    let Self { id, post_id, } = self;"
                  "    ::std::write!(f, \"/users/{id}/posts/{post_id}\","
                  "      id = ::zelk_extra::__private::utf8_percent_encode("
                  "        & ::std::string::ToString::to_string(id), "
                  "::zelk_extra::__private::PATH_SEGMENT,),"
                  "      post_id = ::zelk_extra::__private::utf8_percent_encode("
                  "        & ::std::string::ToString::to_string(post_id), "
                  "::zelk_extra::__private::PATH_SEGMENT,))"
                  "  }"
                  "}" +
                  path_extractor_impl("P", kPathRejection, "")));
}

// A tuple struct has no field names to match, so the first capture binds field 0 and the second
// field 1, using the `0: id` form of a struct pattern. From there on the body is the same as for
// named fields, with the capture names as local variables.
TEST(TypedPathExpand, TupleFieldsBindCapturesByPosition) {
  EXPECT_EQ(expand_ok("#[derive(TypedPath)] #[typed_path(\"/users/:id/teams/:team\")] "
                      "struct TeamPath(u32, String);"),
            canon("#[automatically_derived] impl ::zelk_extra::routing::TypedPath for TeamPath {"
                  "  const PATH: &'static str = \"/users/:id/teams/:team\"; }"
                  "#[automatically_derived] impl ::std::fmt::Display for TeamPath {"
                  "  #[allow(clippy::unnecessary_to_owned)]"
                  "  fn fmt(&self, f: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result {"
                  "    let Self { 0: id, 1: team, } = self;"
                  "    ::std::write!(f, \"/users/{id}/teams/{team}\","
                  "      id = ::zelk_extra::__private::utf8_percent_encode("
                  "        & ::std::string::ToString::to_string(id), "
                  "::zelk_extra::__private::PATH_SEGMENT,),"
                  "      team = ::zelk_extra::__private::utf8_percent_encode("
                  "        & ::std::string::ToString::to_string(team), "
                  "::zelk_extra::__private::PATH_SEGMENT,))"
                  "  }"
                  "}" +
                  path_extractor_impl("TeamPath", kPathRejection, "")));
}

// `P()` has no fields but is not a unit struct: it gets the empty pattern and the `Path`
// extractor, as `P {}` does, and its rejection is converted with `From`. The unit form `P;` with
// the same attribute would build its rejection with `Default` instead.
TEST(TypedPathExpand, TupleWithoutFieldsAndWithRejection) {
  EXPECT_EQ(
      expand_ok("#[derive(TypedPath)] #[typed_path(\"/\", rejection(R))] struct P();"),
      canon("#[automatically_derived] impl ::zelk_extra::routing::TypedPath for P {"
            "  const PATH: &'static str = \"/\"; }"
            "#[automatically_derived] impl ::std::fmt::Display for P {"
            "  #[allow(clippy::unnecessary_to_owned)]"
            "  fn fmt(&self, f: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result {"
            "    let Self {} = self; ::std::write!(f, \"/\",) } }" +
            path_extractor_impl(
                "P", "R",
                ".map_err(|rejection| { <R as ::std::convert::From< "
                "<::zelk::extract::Path<Self> as ::zelk::extract::FromRequestParts<S>>::Rejection"
                ">>::from(rejection) })")));
}

// Pieces of the Display body, where the struct shapes and the template
// details show. Each piece is balanced Rust text that must appear in the output.
TEST(TypedPathExpand, DisplayBodies) {
  // Only the start of a segment can open a capture, so `/a:b/c*` is all fixed text and needs no
  // binding, and the empty segments of `/a//b/` are kept. Fixed braces are doubled while those
  // around a capture are not: `/a{b}/:id` becomes `/a{{b}}/{id}`, which `write!` prints as
  // `/a{b}/` and the id.
  struct Case {
    const char* source;
    std::vector<const char*> pieces;
  } cases[] = {
      // Fixed text between captures does not advance the tuple index.
      {"#[typed_path(\"/:a/x/:b\")] struct P(u8, u8);",
       {"let Self { 0: a, 1: b, } = self;", "f, \"/{a}/x/{b}\", a = ::zelk_extra"}},
      // The format string is built from the literal's value; PATH keeps the
      // literal as written.
      {"#[typed_path(\"/a\\x2fb/:id\")] struct P { id: u8 }",
       {"f, \"/a/b/{id}\", id =", "const PATH: &'static str = \"/a\\x2fb/:id\";"}},
      // Braces in fixed text print as themselves.
      {"#[typed_path(\"/a{b}/:id\")] struct P { id: u8 }", {"f, \"/a{{b}}/{id}\", id ="}},
      {"#[typed_path(\"/}/:id\")] struct P(u8);", {"f, \"/}}/{id}\", id ="}},
      // A keyword capture binds the raw field; format strings name it bare.
      {"#[typed_path(\"/:type\")] struct P { r#type: u8 }",
       {"let Self { r#type, } = self;",
        "f, \"/{type}\", r#type = ::zelk_extra::__private::utf8_percent_encode("
        "& ::std::string::ToString::to_string(r#type), ::zelk_extra::__private::PATH_SEGMENT,)"}},
      {"#[typed_path(\"/:type\")] struct P(u8);",
       {"let Self { 0: r#type, } = self;", "f, \"/{type}\", r#type ="}},
      {"#[typed_path(\"/a:b/c*\")] struct P {}",
       {"let Self {} = self;", "::std::write!(f, \"/a:b/c*\",)"}},
      {"#[typed_path(\"/a//b/\")] struct P {}", {"::std::write!(f, \"/a//b/\",)"}},
  };
  for (const Case& c : cases) {
    // The cases hold just the attribute and the struct, and the derive is put in front here.
    const std::string source = std::string("#[derive(TypedPath)] ") + c.source;
    const std::string out = expand_ok(source);
    for (const char* piece : c.pieces) {
      // Both sides are in the printer's form, so blanks in a piece don't matter except between
      // punctuation. The search is over text and not over tokens, so a piece may begin in the
      // middle of the function's argument list, and several pieces of one case need not be
      // adjacent or in order.
      EXPECT_NE(out.find(canon(piece)), std::string::npos) << source << "\n"
                                                           << piece << "\n"
                                                           << out;
    }
  }
}

// With no fields to fill there is nothing to extract, so the implementation compares the URI's
// path with `PATH` and answers `NOT_FOUND` on a difference. The state goes unused and is named
// `_state`. `Display` has neither the destructuring nor the `#[allow]` of the other shapes, and
// its `write!` has no comma after the literal.
TEST(TypedPathExpand, UnitStructWithoutRejection) {
  EXPECT_EQ(
      expand_ok("#[derive(TypedPath)] #[typed_path(\"/health\")] struct Health;"),
      canon("#[automatically_derived] impl ::zelk_extra::routing::TypedPath for Health {"
            "  const PATH: &'static str = \"/health\"; }"
            "#[automatically_derived] impl ::std::fmt::Display for Health {"
            "  fn fmt(&self, f: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result {"
            "    ::std::write!(f, \"/health\") } }"
            "#[::zelk::async_trait] #[automatically_derived]"
            " impl<S> ::zelk::extract::FromRequestParts<S> for Health where S: ::std::marker::Send "
            "+ ::std::marker::Sync, {"
            "  type Rejection = ::zelk::http::StatusCode;"
            "  async fn from_request_parts(parts: &mut ::zelk::http::request::Parts, _state: &S,)"
            "      -> ::std::result::Result<Self, Self::Rejection> {"
            "    if parts.uri.path() == <Self as ::zelk_extra::routing::TypedPath>::PATH"
            "    { ::std::result::Result::Ok(Self) } else { "
            "::std::result::Result::Err(::zelk::http::StatusCode::NOT_FOUND) } } }"));
}

// A mismatch here has no earlier error that could be converted, so the rejection is made with
// `Default::default()`, and the user's type must implement `Default` rather than `From`. The
// associated type and the constructed value must name the same path, here `my::Rejection`.
TEST(TypedPathExpand, UnitStructWithRejection) {
  EXPECT_EQ(
      expand_ok("#[derive(TypedPath)] #[typed_path(\"/\", rejection(my::Rejection))] struct Root;"),
      canon("#[automatically_derived] impl ::zelk_extra::routing::TypedPath for Root {"
            "  const PATH: &'static str = \"/\"; }"
            "#[automatically_derived] impl ::std::fmt::Display for Root {"
            "  fn fmt(&self, f: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result {"
            "    ::std::write!(f, \"/\") } }"
            "#[::zelk::async_trait] #[automatically_derived]"
            " impl<S> ::zelk::extract::FromRequestParts<S> for Root where S: ::std::marker::Send + "
            "::std::marker::Sync, {"
            "  type Rejection = my::Rejection;"
            "  async fn from_request_parts(parts: &mut ::zelk::http::request::Parts, _state: &S,)"
            "      -> ::std::result::Result<Self, Self::Rejection> {"
            "    if parts.uri.path() == <Self as ::zelk_extra::routing::TypedPath>::PATH"
            "    { ::std::result::Result::Ok(Self) } else { "
            "::std::result::Result::Err(<my::Rejection as ::std::default::Default>::default()) }"
            "  } }"));
}

TEST(TypedPathExpand, UnitStructDisplayBodies) {
  struct Case {
    const char* path;
    const char* body;
  } cases[] = {
      {"\"/a:b\"", "::std::write!(f, \"/a:b\")"},
      {"r\"/raw\"", "::std::write!(f, r\"/raw\")"},
      // A literal holding a brace is printed as an argument, not as a format string.
      {"\"/a{b}\"", "::std::write!(f, \"{}\", \"/a{b}\")"},
      {"\"/}\"", "::std::write!(f, \"{}\", \"/}\")"},
      {"\"/\\u{7b}\"", "::std::write!(f, \"{}\", \"/\\u{7b}\")"},
  };
  for (const Case& c : cases) {
    const std::string source =
        std::string("#[derive(TypedPath)] #[typed_path(") + c.path + ")] struct P;";
    const std::string out = expand_ok(source);
    // The piece runs from the return type to the closing brace, so it pins the whole function
    // body. Any extra statement, such as a leftover `let Self`, would make the search fail.
    EXPECT_NE(out.find(canon(std::string("-> ::std::fmt::Result { ") + c.body + " }")),
              std::string::npos)
        << source << "\n"
        << out;
  }
}

// Ways of writing the same attribute give the same output.
TEST(TypedPathExpand, AttributeGrammar) {
  // Each row pairs a spelling with its plain form: other delimiters, a trailing or absent comma,
  // another order of arguments, or arguments spread over several attributes. The rows with ignored
  // attributes use the path `/c`, so reading one of them by mistake would change the output or
  // raise an error.
  struct Case {
    const char* attrs;
    const char* same_as;
  } cases[] = {
      {"#[typed_path(\"/b\",)]", "#[typed_path(\"/b\")]"},
      {"#[typed_path()] #[typed_path(\"/b\")] #[typed_path()]", "#[typed_path(\"/b\")]"},
      {"#[typed_path[\"/b\"]]", "#[typed_path(\"/b\")]"},
      {"#[typed_path{\"/b\"}]", "#[typed_path(\"/b\")]"},
      {"#[typed_path(rejection(R), \"/b\",)]", "#[typed_path(\"/b\", rejection(R))]"},
      {"#[typed_path(\"/b\" rejection(R))]", "#[typed_path(\"/b\", rejection(R))]"},
      {"#[typed_path(\"/b\")] #[typed_path(rejection(R))]", "#[typed_path(\"/b\", rejection(R))]"},
      {"#[typed_path(rejection(R))] #[typed_path(\"/b\")]", "#[typed_path(\"/b\", rejection(R))]"},
      // Other attributes are not looked at.
      {"#[doc = \"x\"] #[typed_path(\"/b\")] #[serde(rename_all = 1)] #[other::typed_path(\"/c\")]",
       "#[typed_path(\"/b\")]"},
      {"#[::typed_path(\"/c\")] #[typed_path(\"/b\")]", "#[typed_path(\"/b\")]"},
  };
  // Every row runs for all three shapes, since each of them produces different code from the
  // parsed attribute. The field is called `b` so that the capture put in below matches it.
  for (const char* shape : {"struct P { b: u8 }", "struct P(u8);", "struct P;"}) {
    for (const Case& c : cases) {
      // Unit structs refuse captures, so they get the path `/`, while the other two shapes need
      // exactly one capture, `/:b`, for their one field.
      std::string path = std::string(shape) == "struct P;" ? "" : ":b";
      // Rewrites each `"/b"` of a row to the path that suits the shape, then adds the derive and
      // the struct. Both columns of a row go through it, so they stay comparable.
      auto with_path = [&](std::string text) {
        std::size_t i = 0;
        while ((i = text.find("\"/b\"", i)) != std::string::npos) {
          text.replace(i, 4, "\"/" + path + "\"");
          // The inserted literal is two quotes, a slash and the path, so `path.size() + 3` lands
          // just behind it: 5 for `"/:b"` and 3 for `"/"`. The search then goes on with the rest
          // of the text and does not look at the replacement again.
          i += path.size() + 3;
        }
        return "#[derive(TypedPath)] " + text + " pub " + shape;
      };
      // Both sides go through `expand_ok`, so two derives that fail alike don't pass as equal:
      // each reports its own failure.
      EXPECT_EQ(expand_ok(with_path(c.attrs)), expand_ok(with_path(c.same_as)))
          << c.attrs << " / " << shape;
    }
  }
}

// Spans of one output item: each token's text and the source under its span,
// compared with a default source and per-text exceptions.
std::vector<std::string> span_mismatches(const Expanded& out, std::size_t item,
                                         const std::string& default_source,
                                         const std::map<std::string, std::string>& exceptions) {
  // Works in two passes. The first finds the token range of the wanted implementation, and the
  // second walks every token in it and collects those whose span covers other source than
  // expected. An empty result means that all spans are right.
  const TokenBuffer& buf = out.tokens;
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::size_t seen = 0;
  // Stepping by `end` jumps over whole groups, so only top-level tokens are seen. An
  // implementation ends with its top-level brace group, while the bracket groups of its attributes
  // are passed by. For item 1, `begin` is the token after the first brace group and `end` is the
  // end of the second.
  for (std::uint32_t i = 0; i < buf.size(); i = buf.tokens[i].end) {
    const Token& t = buf.tokens[i];
    if (t.kind == TokenKind::Group && t.delim == Delimiter::Brace) {
      if (seen == item) {
        end = t.end;
        break;
      }
      ++seen;
      begin = t.end;
    }
  }
  std::vector<std::string> wrong;
  // A found item never ends at 0, so this means the output has too few items. Returning a message
  // makes the caller's comparison with an empty list fail and show the reason, where an empty
  // range would have passed.
  if (end == 0) {
    wrong.push_back("no item " + std::to_string(item));
    return wrong;
  }
  // Here the step is one token and not one tree, so the contents of nested groups are checked as
  // well.
  for (std::uint32_t i = begin; i < end; ++i) {
    const Token& t = buf.tokens[i];
    std::string text;
    if (t.kind != TokenKind::Group) {
      text = std::string(t.raw ? "r#" : "") + std::string(buf.text_of(t));
    } else {
      // A group goes by its opening delimiter, and just its `span` is compared; `close_span` is
      // not looked at.
      text = t.delim == Delimiter::Parenthesis ? "(" : t.delim == Delimiter::Brace ? "{" : "[";
    }
    // An exception holds for every token with that text in the item. A text that occurs with two
    // different spans in one item can't be described this way.
    const auto exception = exceptions.find(text);
    const std::string& want = exception == exceptions.end() ? default_source : exception->second;
    const std::string got = out.source_of(t.span);
    if (got != want) wrong.push_back(text + "@" + got);
  }
  return wrong;
}

using Spans = std::vector<std::string>;

// In the maps the key is the text of an output token and the value is the source it must point at.
// `TypedPath` as a value is the name inside `#[derive(...)]`, which is the call site. The trait
// name `TypedPath` in the output is no exception and follows the item's default.
TEST(TypedPathExpand, NamedFieldSpans) {
  const Expanded out = expand_derive(
      "#[derive(TypedPath)] #[typed_path(\"/users/:id\", rejection(MyRejection))] "
      "struct UserPath { id: u32 }");
  ASSERT_TRUE(out.ok);
  const std::string lit = "\"/users/:id\"";
  // Items 1 and 2 point at the path literal, except the struct's name and
  // the format string; the capture identifiers carry the literal's span.
  EXPECT_EQ(span_mismatches(out, 0, lit, {{"UserPath", "UserPath"}}), Spans{});
  // The format string `"/users/{id}"` is built by the derive and doesn't exist in the source, so
  // it stands at the call site although the tokens around it point at the path literal.
  EXPECT_EQ(
      span_mismatches(out, 1, lit, {{"UserPath", "UserPath"}, {"\"/users/{id}\"", "TypedPath"}}),
      Spans{});
  // Item 3 is at the call site, except the name and the user's rejection.
  EXPECT_EQ(span_mismatches(out, 2, "TypedPath",
                            {{"UserPath", "UserPath"}, {"MyRejection", "MyRejection"}}),
            Spans{});
}

// Same split as for named fields, with the tuple indices as a further exception in the `Display`
// implementation. The two captures and the fixed segment `x` make sure that the second index is
// spanned like the first.
TEST(TypedPathExpand, TupleSpans) {
  const Expanded out =
      expand_derive("#[derive(TypedPath)] #[typed_path(\"/:a/x/:b\")] struct P(u8, u8);");
  ASSERT_TRUE(out.ok);
  const std::string lit = "\"/:a/x/:b\"";
  EXPECT_EQ(span_mismatches(out, 0, lit, {{"P", "P"}}), Spans{});
  // The indices are at the call site; `:` and `,` of the pattern at the literal.
  EXPECT_EQ(
      span_mismatches(
          out, 1, lit,
          {{"P", "P"}, {"0", "TypedPath"}, {"1", "TypedPath"}, {"\"/{a}/x/{b}\"", "TypedPath"}}),
      Spans{});
  EXPECT_EQ(span_mismatches(out, 2, "TypedPath", {{"P", "P"}}), Spans{});
}

// Covers both forms of the `Display` body: the literal used directly as the format string, and the
// literal passed to `"{}"`. Unlike the format strings built for captures, neither form has a token
// at the call site, so the struct's name is the only exception in the second item.
TEST(TypedPathExpand, UnitSpans) {
  for (const char* lit : {"\"/health\"", "\"/a{b}\""}) {
    const Expanded out = expand_derive(std::string("#[derive(TypedPath)] #[typed_path(") + lit +
                                       ", rejection(R))] struct Health;");
    ASSERT_TRUE(out.ok) << lit;
    EXPECT_EQ(span_mismatches(out, 0, lit, {{"Health", "Health"}}), Spans{}) << lit;
    // The "{}" format string of a braced literal points at the literal too.
    EXPECT_EQ(span_mismatches(out, 1, lit, {{"Health", "Health"}}), Spans{}) << lit;
    EXPECT_EQ(span_mismatches(out, 2, "TypedPath", {{"Health", "Health"}, {"R", "R"}}), Spans{})
        << lit;
  }
}

// The names the output declares (the state parameter `S`, the formatter `f`,
// the capture bindings) step aside for names of the item; the user's names
// keep their meaning.
TEST(TypedPathExpand, GeneratedNamesAvoidTheItemsNames) {
  // One source that forces all three renames. The struct is called `S`, so the state parameter
  // becomes `S0`. A capture is called `f`, so the formatter becomes `f0`. `None` in a pattern
  // would be compared with the constant instead of binding the field, so field 1 is bound as
  // `capture1`. The format string keeps `{None}`, because there the name is only that of an
  // argument.
  const std::string source =
      "#[derive(TypedPath)] #[typed_path(\"/:f/:None\", rejection(S))] struct S(u8, u8);";
  const Expanded out = expand_derive(source);
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(
      out.code,
      canon("#[automatically_derived] impl ::zelk_extra::routing::TypedPath for S {"
            "  const PATH: &'static str = \"/:f/:None\"; }"
            "#[automatically_derived] impl ::std::fmt::Display for S {"
            "  #[allow(clippy::unnecessary_to_owned)]"
            "  fn fmt(&self, f0: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result {"
            "    let Self { 0: f, 1: capture1, } = self;"
            "    ::std::write!(f0, \"/{f}/{None}\","
            "      f = ::zelk_extra::__private::utf8_percent_encode("
            "        & ::std::string::ToString::to_string(f), "
            "::zelk_extra::__private::PATH_SEGMENT,),"
            "      None = ::zelk_extra::__private::utf8_percent_encode("
            "        & ::std::string::ToString::to_string(capture1),"
            "        ::zelk_extra::__private::PATH_SEGMENT,))"
            "  }"
            "}"
            "#[::zelk::async_trait] #[automatically_derived]"
            " impl<S0> ::zelk::extract::FromRequestParts<S0> for S"
            " where S0: ::std::marker::Send + ::std::marker::Sync, {"
            "  type Rejection = S;"
            "  async fn from_request_parts(parts: &mut ::zelk::http::request::Parts, state: &S0,)"
            "      -> ::std::result::Result<Self, Self::Rejection> {"
            "    ::zelk::extract::Path::from_request_parts(parts, state).await.map(|path| path.0)"
            "    .map_err(|rejection| { <S as ::std::convert::From< <::zelk::extract::Path<Self>"
            "      as ::zelk::extract::FromRequestParts<S0>>::Rejection>>::from(rejection) })"
            "  } }"));
  // The new names are spanned like the ones they replace.
  const std::string lit = "\"/:f/:None\"";
  // `f0` and `capture1` are not listed as exceptions, so they must point at the literal like the
  // names they stand in for.
  EXPECT_EQ(
      span_mismatches(
          out, 1, lit,
          {{"S", "S"}, {"0", "TypedPath"}, {"1", "TypedPath"}, {"\"/{f}/{None}\"", "TypedPath"}}),
      Spans{});
  // `S` is both the struct's name and the rejection. The comparison is by source text, so this
  // can't tell which of the two places a given `S` points at, only that it doesn't point at the
  // call site.
  EXPECT_EQ(span_mismatches(out, 2, "TypedPath", {{"S", "S"}}), Spans{});

  // Where each name goes, by what the item holds.
  struct Case {
    // Fresh names get the first free number: with `S` and `S0` taken the parameter is `S1`, and
    // with `f` and `f0` taken the formatter is `f1`. A capture's fresh name starts from its
    // position, so `Self_` as the third capture is `capture2`. If that is taken a number is
    // appended, as in `capture00` where a field is already called `capture0`.
    const char* source;
    std::vector<const char*> pieces;
  } cases[] = {
      // Unused names are kept, so common output is unchanged.
      {"#[typed_path(\"/:id\")] struct P { id: u8 }",
       {"impl<S> ::zelk::extract::FromRequestParts<S> for P where S:",
        "self, f: &mut ::std::fmt::Formatter", "let Self { id, } = self;"}},
      // Any identifier of the item counts: a field type, the rejection's
      // generic arguments, an attribute; the next free name is taken.
      {"#[typed_path(\"/:id\")] struct P { id: S }",
       {"impl<S0>", "state: &S0,", "self, f: &mut ::std::fmt::Formatter"}},
      {"#[typed_path(\"/:id\", rejection(W<S0, S>))] struct P { id: u8 }",
       {"impl<S1> ::zelk::extract::FromRequestParts<S1> for P where S1:",
        "FromRequestParts<S1>>::Rejection"}},
      {"#[doc(S)] #[typed_path(\"/\")] struct P;",
       {"impl<S0> ::zelk::extract::FromRequestParts<S0> for P where S0:", "_state: &S0,"}},
      {"#[typed_path(\"/\", rejection(S))] struct P;",
       {"type Rejection = S;",
        "::std::result::Result::Err(<S as ::std::default::Default>::default())", "_state: &S0,"}},
      {"#[typed_path(\"/:f/:f0\")] struct P { f: u8, f0: u8 }",
       {"self, f1: &mut", "f1, \"/{f}/{f0}\", f ="}},
      {"#[typed_path(\"/\")] struct f;", {"self, f0: &mut", "::std::write!(f0, \"/\")"}},
      // A capture that could name a unit struct, unit variant or constant
      // in scope is bound under a fresh name, named fields too.
      {"#[typed_path(\"/:None/:id\")] struct P(u8, u8);",
       {"let Self { 0: capture0, 1: id, } = self;",
        "\"/{None}/{id}\", None = ::zelk_extra::__private::utf8_percent_encode("
        "& ::std::string::ToString::to_string(capture0), ::zelk_extra::__private::PATH_SEGMENT,)"}},
      {"#[typed_path(\"/:None\")] struct P { None: u8, capture0: u8 }",
       {"let Self { None: capture00, } = self;", "to_string(capture00)"}},
      {"#[typed_path(\"/:id/:\xc3\x89t\xc3\xa9\")] struct P(u8, u8);",
       {"let Self { 0: id, 1: capture1, } = self;"}},
      {"#[typed_path(\"/:_x/:type/:Self_\")] struct P(u8, u8, u8);",
       {"let Self { 0: _x, 1: r#type, 2: capture2, } = self;"}},
      // Keywords of every edition are bound raw.
      {"#[typed_path(\"/:gen/:try\")] struct P { r#gen: u8, r#try: u8 }",
       {"let Self { r#gen, r#try, } = self;", "\"/{gen}/{try}\", r#gen ="}},
  };
  for (const Case& c : cases) {
    const std::string source = std::string("#[derive(TypedPath)] ") + c.source;
    const std::string code = expand_ok(source);
    for (const char* piece : c.pieces) {
      // Pieces show what must be there and not what must be absent, so a rename is checked by its
      // new name in the place where it is used.
      EXPECT_NE(code.find(canon(piece)), std::string::npos) << source << "\n"
                                                            << piece << "\n"
                                                            << code;
    }
  }
}

TEST(TypedPathExpand, Errors) {
  // Many rows break more than one rule and so pin the order of the checks: generics, the
  // attribute's grammar, a missing path, the leading slash, the captures, and last the field
  // count. `/:a/:a` on `P(u8)` has two captures for one field, yet the repeated name is what gets
  // reported. For a unit struct the refusal of captures comes before any check of their names.
  struct Case {
    std::string source;  // after `#[derive(TypedPath)] `
    std::string message;
    std::string prefix;  // the error spans `text` where it follows `prefix`
    // May cover several tokens, as in `<'a, const N: usize>`. A `where` clause without generic
    // parameters is reported at the derive's name instead. Where the arguments end too early, the
    // place is the closing delimiter: `rejection` with nothing behind it points at the `)`.
    std::string text;
  } cases[] = {
      // Generics come first, even before a missing attribute.
      {"struct Item<T>(T);", "`#[derive(TypedPath)]` doesn't support generics", "", "<T>"},
      {"#[typed_path(\"/:a\")] struct P<'a, const N: usize> { a: &'a u8 }",
       "`#[derive(TypedPath)]` doesn't support generics", "", "<'a, const N: usize>"},
      {"#[typed_path(\"/\")] struct P where u8: Copy {}",
       "`#[derive(TypedPath)]` doesn't support generics", "derive(", "TypedPath"},
      {"#[typed_path(\"/\")] struct P() where u8: Copy;",
       "`#[derive(TypedPath)]` doesn't support generics", "derive(", "TypedPath"},
      // Attribute grammar.
      {"#[typed_path(\"/a\", foo)] struct P {}", "expected string literal or `rejection`", "",
       "foo"},
      {"#[typed_path(\"/a\",, rejection(R))] struct P {}", "expected string literal or `rejection`",
       "\"/a\",", ","},
      {"#[typed_path(1)] struct P {}", "expected string literal or `rejection`", "(", "1"},
      {"#[typed_path(rejection(A), rejection(B))] struct P {}",
       "`rejection` specified more than once", "(A), ", "rejection"},
      {"#[typed_path(\"/a\")] #[typed_path(\"/b\")] struct P {}", "path specified more than once",
       "", "\"/b\""},
      // One attribute is no different.
      {"#[typed_path(\"/a\", \"/b\")] struct P {}", "path specified more than once", "\"/a\", ",
       "\"/b\""},
      {"#[typed_path(\"/a\" rejection(R) \"/b\")] struct P(u8);", "path specified more than once",
       "(R) ", "\"/b\""},
      {"#[typed_path(\"/a\", \"\")] struct P;", "path specified more than once", "\"/a\", ",
       "\"\""},
      {"#[typed_path(\"/a\", rejection(A))] #[typed_path(rejection(B))] struct P {}",
       "`rejection` specified more than once", "#[typed_path(", "rejection"},
      {"#[typed_path] struct P {}",
       "expected attribute arguments in parentheses: #[typed_path(...)]", "#[", "typed_path"},
      {"#[typed_path = \"/a\"] struct P {}", "expected parentheses: #[typed_path(...)]", "path ",
       "="},
      {"#[typed_path(\"/a\", rejection)] struct P {}",
       "unexpected end of input, expected parentheses", "rejection", ")"},
      {"#[typed_path(\"/a\", rejection = R)] struct P {}", "expected parentheses", "rejection ",
       "="},
      {"#[typed_path(\"/a\", rejection(A B))] struct P {}", "unexpected token, expected `)`", "A ",
       "B"},
      // The first bad attribute is the one reported, before any path check.
      {"#[typed_path(\"\", foo)] #[typed_path(bar)] struct P;",
       "expected string literal or `rejection`", "", "foo"},
      // No path.
      {"struct P {}", "Missing path: `#[typed_path(\"/foo/bar\")]`", "derive(", "TypedPath"},
      {"#[typed_path(rejection(MyRejection))] struct P;",
       "Missing path: `#[typed_path(\"/foo/bar\")]`", "derive(", "TypedPath"},
      {"#[typed_path()] struct P(u8);", "Missing path: `#[typed_path(\"/foo/bar\")]`", "derive(",
       "TypedPath"},
      // The template, for every shape.
      {"#[typed_path(\"\")] struct P {}", "paths must start with a `/`. Use \"/\" for root routes",
       "", "\"\""},
      {"#[typed_path(\"\")] struct P;", "paths must start with a `/`. Use \"/\" for root routes",
       "", "\"\""},
      {"#[typed_path(\"users\")] struct P {}", "paths must start with a `/`", "", "\"users\""},
      {"#[typed_path(\"users\")] struct P(u8, u8);", "paths must start with a `/`", "",
       "\"users\""},
      {"#[typed_path(\"users\")] struct P;", "paths must start with a `/`", "", "\"users\""},
      // Tuple counts.
      {"#[typed_path(\"/users/:id\")] struct P(u32, u32);",
       "Mismatch in number of captures and fields. Path has 1 capture but struct has 2 fields", "",
       "(u32, u32)"},
      {"#[typed_path(\"/\")] struct P(u32);",
       "Mismatch in number of captures and fields. Path has 0 captures but struct has 1 field", "",
       "(u32)"},
      {"#[typed_path(\"/:a/*b\")] struct P();",
       "Mismatch in number of captures and fields. Path has 2 captures but struct has 0 fields", "",
       "()"},
      // Unit structs.
      {"#[typed_path(\"/users/:id\")] struct P;",
       "Typed paths for unit structs cannot contain captures", "", "\"/users/:id\""},
      {"#[typed_path(\"/files/*rest\", rejection(R))] struct P;",
       "Typed paths for unit structs cannot contain captures", "", "\"/files/*rest\""},
      {"#[typed_path(\"/users/:\")] struct P;",
       "Typed paths for unit structs cannot contain captures", "", "\"/users/:\""},
      // Captures, checked right after the template, before the count.
      {"#[typed_path(\"/users/:id/friends/:id\")] struct P { id: u8 }",
       "capture `id` appears more than once in path", "", "\"/users/:id/friends/:id\""},
      {"#[typed_path(\"/:a/:a\")] struct P(u8);", "capture `a` appears more than once in path", "",
       "\"/:a/:a\""},
      {"#[typed_path(\"/files/*rest/meta\")] struct P(String);",
       "wildcard capture `rest` must be the last segment of the path", "", "\"/files/*rest/meta\""},
      {"#[typed_path(\"/*a/*b\", rejection(R))] struct P { a: u8, b: u8 }",
       "wildcard capture `a` must be the last segment of the path", "", "\"/*a/*b\""},
      // A unit struct refuses every capture first.
      {"#[typed_path(\"/:a/:a\")] struct P;",
       "Typed paths for unit structs cannot contain captures", "", "\"/:a/:a\""},
      {"#[typed_path(\"/users/:\")] struct P {}",
       "empty capture name in path: `:` and `*` must be followed by a name", "", "\"/users/:\""},
      {"#[typed_path(\"/users/:user-id\")] struct P(u8);",
       "invalid capture name `user-id` in path: capture names must be identifiers", "",
       "\"/users/:user-id\""},
      {"#[typed_path(\"/:1x\")] struct P(u8, u8);",
       "invalid capture name `1x` in path: capture names must be identifiers", "", "\"/:1x\""},
      {"#[typed_path(\"/:r#self\")] struct P { s: u8 }",
       "invalid capture name `r#self` in path: capture names must be identifiers", "",
       "\"/:r#self\""},
      {"#[typed_path(\"/items/:r#type\")] struct P { r#type: String }",
       "raw capture name `r#type` in path: write `:type`, which a field `r#type` matches", "",
       "\"/items/:r#type\""},
      {"#[typed_path(\"/:id/*r#rest\")] struct P(u8, String);",
       "raw capture name `r#rest` in path: write `*rest`, which a field `r#rest` matches", "",
       "\"/:id/*r#rest\""},
      {"#[typed_path(\"/:self\")] struct P { s: u8 }",
       "invalid capture name `self` in path: capture names must be identifiers", "", "\"/:self\""},
      {"#[typed_path(\"/:_\")] struct P(u8);",
       "invalid capture name `_` in path: capture names must be identifiers", "", "\"/:_\""},
  };
  for (const Case& c : cases) {
    const std::string source = "#[derive(TypedPath)] " + c.source;
    const Expanded out = expand_derive(source);
    EXPECT_FALSE(out.ok) << source;
    // Fatal, because the lines below read `errors[0]`. It ends the whole test, so the rows after a
    // wrong count are not run. Exactly one error is expected even where a source has several
    // mistakes.
    ASSERT_EQ(out.errors.size(), 1u) << source << "\n" << out.code;
    EXPECT_EQ(out.errors[0].message, c.message) << source;
    EXPECT_EQ(out.errors[0].at, at(source, c.prefix, c.text)) << source;
  }
}

// Long templates are cut and checked in one pass each.
TEST(TypedPathExpand, LongTemplates) {
  // Builds `/:a0/:a1` and so on up to `a99999`, all distinct, so neither the name check nor the
  // check for repeats stops early. No time is measured; work that grows with the square of the
  // length would show as a test that takes far too long.
  std::string captures;
  for (int i = 0; i < 100000; ++i) captures += "/:a" + std::to_string(i);
  const Expanded counted =
      expand_derive("#[derive(TypedPath)] #[typed_path(\"" + captures + "\")] struct P();");
  ASSERT_EQ(counted.errors.size(), 1u);
  // The count check comes after all capture checks, so the full number in the message shows that
  // the whole template was cut and every name accepted.
  EXPECT_EQ(counted.errors[0].message,
            "Mismatch in number of captures and fields. Path has 100000 captures but struct has 0 "
            "fields");

  // Two million empty segments and no capture. The `{` at the very end selects the `"{}"` form, so
  // the decision depends on the last character, and the literal must still come out complete.
  std::string fixed(2000000, '/');
  const Expanded unit =
      expand_derive("#[derive(TypedPath)] #[typed_path(\"" + fixed + "{\")] struct P;");
  EXPECT_TRUE(unit.ok);
  EXPECT_NE(unit.code.find(canon("::std::write!(f, \"{}\", \"" + fixed + "{\")")),
            std::string::npos);

  // The faulty capture stands behind all the good ones, so it is reached only after the others
  // have passed. It also wins over the missing fields of `P {}`.
  const Expanded bad =
      expand_derive("#[derive(TypedPath)] #[typed_path(\"" + captures + "/:\")] struct P {}");
  ASSERT_EQ(bad.errors.size(), 1u);
  EXPECT_EQ(bad.errors[0].message,
            "empty capture name in path: `:` and `*` must be followed by a name");

  // The last capture repeats the first, the pair that lies furthest apart. Comparing each name
  // with all earlier ones would be slow here.
  const Expanded repeated =
      expand_derive("#[derive(TypedPath)] #[typed_path(\"" + captures + "/:a0\")] struct P {}");
  ASSERT_EQ(repeated.errors.size(), 1u);
  EXPECT_EQ(repeated.errors[0].message, "capture `a0` appears more than once in path");

  // Many captures that each need a fresh binding.
  std::string upper;
  std::string fields;
  // The names begin with a capital, so none can be bound as it is and each needs a search for a
  // free name. One `u8` is added per capture because the counts must agree; the comma left after
  // the last one is valid in a tuple struct.
  for (int i = 0; i < 20000; ++i) {
    upper += "/:A" + std::to_string(i);
    fields += "u8,";
  }
  const Expanded fresh = expand_derive("#[derive(TypedPath)] #[typed_path(\"" + upper +
                                       "\")] struct P(" + fields + ");");
  ASSERT_TRUE(fresh.ok);
  // The last index and the number in its binding agree, so no number was skipped or used twice on
  // the way there.
  EXPECT_NE(fresh.code.find(canon("19999: capture19999,")), std::string::npos);
}

// `#[allow(deprecated)]` stands before each implementation that names a
// deprecated struct, and before the `Display` implementation, which reads the
// fields, where a field is deprecated. The rest of the output is that of the
// same struct without `#[deprecated]`.
TEST(TypedPathExpand, DeprecatedItemsAreAllowedWhereTheImplementationsNameThem) {
  // Each row is expanded twice, with the marks replaced by `#[deprecated]` and with them removed.
  // The `#[allow(deprecated)]` attributes are then cut out of the first output while noting what
  // each stood before, and the remainder must equal the second output. A deprecated field counts
  // once, however many there are: two marked fields still give a single entry.
  struct Case {
    const char* source;                // `@` marks where `#[deprecated]` goes
    std::vector<const char*> allowed;  // the traits of the implementations allowed
  };
  const char* kTypedPath = "TypedPath";
  const char* kDisplay = "Display";
  const char* kParts = "FromRequestParts";
  // The last row has `deprecated` only as an argument of `serde`, which is not the attribute
  // itself, so nothing may be allowed there.
  const Case cases[] = {
      {"#[typed_path(\"/u/:id\")] @ struct P { id: u8 }", {kTypedPath, kDisplay, kParts}},
      {"#[typed_path(\"/u/:id\")] struct P { @ id: u8, @ other: u8 }", {kDisplay}},
      {"#[typed_path(\"/u/:id\", rejection(R))] @ struct P(u8);", {kTypedPath, kDisplay, kParts}},
      {"#[typed_path(\"/u/:id\")] struct P(@ u8);", {kDisplay}},
      {"#[typed_path(\"/u\")] @ struct P;", {kTypedPath, kDisplay, kParts}},
      {"#[typed_path(\"/u\")] @ struct P {}", {kTypedPath, kDisplay, kParts}},
      {"#[typed_path(\"/u/:id\")] struct P { #[serde(deprecated)] id: u8 }", {}},
  };
  const std::string allow = canon("#[allow(deprecated)]");
  for (const Case& c : cases) {
    std::string plain = std::string("#[derive(TypedPath)] ") + c.source;
    std::string marked = plain;
    // Removing the mark leaves two blanks in a row, which is harmless since layout doesn't reach
    // the tokens.
    for (std::size_t at; (at = plain.find('@')) != std::string::npos;) plain.erase(at, 1);
    for (std::size_t at; (at = marked.find('@')) != std::string::npos;) {
      marked.replace(at, 1, "#[deprecated(since = \"1\")]");
    }
    std::string with = expand_ok(marked);
    std::vector<std::string> allowed;
    for (std::size_t at; (at = with.find(allow)) != std::string::npos;) {
      // The extra character is the blank the printer puts before the next token. Leaving it in
      // would make the comparison with the plain output fail. After the cut, `at` is where the
      // implementation behind the attribute begins.
      with.erase(at, allow.size() + 1);
      // The trait of the implementation that follows.
      const char* first = "";
      // Takes the trait name nearest to the cut, not the first that is found at all. An
      // implementation can mention another trait further in: that of a unit struct reads `PATH`
      // through `TypedPath` inside `FromRequestParts`. As `npos` is the largest value, a name that
      // is missing never wins.
      std::size_t first_at = std::string::npos;
      for (const char* trait : {kTypedPath, kDisplay, kParts}) {
        const std::size_t found = with.find(trait, at);
        if (found < first_at) {
          first = trait;
          first_at = found;
        }
      }
      allowed.push_back(first);
    }
    EXPECT_EQ(with, expand_ok(plain)) << marked;
    // Compares order as well as number, so an attribute given twice or put before the wrong
    // implementation fails.
    EXPECT_EQ(allowed, std::vector<std::string>(c.allowed.begin(), c.allowed.end())) << marked;
  }
}

// A `#[typed_path(...)]` on a field would do nothing: one error at the
// attribute, after the struct's own attributes are read.
TEST(TypedPathExpand, AttributeOnAFieldFailsTheWholeDerive) {
  // The second row has no path on the struct, and the misplaced attribute is still the error
  // reported, so that check comes before the one for a missing path. In the last row the struct's
  // own attribute is malformed and wins. What the field's attribute holds makes no difference;
  // even a bare `#[typed_path]` is refused.
  struct Case {
    const char* source;
    const char* message;
    const char* needle;
  };
  const char* misplaced = "`#[typed_path(...)]` goes on the struct";
  const Case cases[] = {
      {"#[typed_path(\"/:id\")] struct P { #[typed_path(\"/other\")] id: u8 }", misplaced,
       "#[typed_path(\"/other\")]"},
      {"struct P { id: u8, #[doc = \"d\"] #[typed_path] other: u8 }", misplaced, "#[typed_path]"},
      {"#[typed_path(\"/:a\")] struct P(#[typed_path(rejection(R))] u8);", misplaced,
       "#[typed_path(rejection(R))]"},
      {"#[typed_path(foo)] struct P { #[typed_path(\"/\")] id: u8 }",
       "expected string literal or `rejection`", "foo"},
  };
  for (const Case& c : cases) {
    const std::string source = std::string("#[derive(TypedPath)] ") + c.source;
    const Expanded out = expand_derive(source);
    EXPECT_FALSE(out.ok) << source;
    ASSERT_EQ(out.errors.size(), 1u) << source;
    EXPECT_EQ(out.errors[0].message, c.message) << source;
    // The first occurrence counts, so the needle for the field has to differ from the struct's
    // attribute, as `/other` does from `/:id`. For a misplaced attribute the error covers all of
    // it, from `#` to the closing bracket, with the end column exclusive.
    const std::size_t col = source.find(c.needle) + 1;
    EXPECT_EQ(out.errors[0].at, "1:" + std::to_string(col) +
                                    "-1:" + std::to_string(col + std::string_view(c.needle).size()))
        << source;
  }
}

}  // namespace
}  // namespace zelk::typed_path
