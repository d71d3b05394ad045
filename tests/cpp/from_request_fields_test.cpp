// Structs extracted field by field: the implementation, one initialiser per
// field, the last-field rule, the Option/Result tails and their spans.
#include <string>

#include "from_request_test_support.hpp"

namespace zelk::from_request_test {
namespace {

const std::string kAttrs = "#[::zelk::async_trait] #[automatically_derived] ";
// Belongs to implementations without a `state` setting. With one, the clause is empty and the test
// spells out its own header.
const std::string kGenericS = "where S: ::std::marker::Send + ::std::marker::Sync,";
// `req` is `mut` because each field before the last takes the request apart and assigns a rebuilt
// one to it.
const std::string kRequestFn =
    "async fn from_request(mut req: ::zelk::http::Request<::zelk::body::Body>, state: &S,) -> "
    "::std::result::Result<Self, Self::Rejection>";
// `parts` is already a mutable reference that the fields use one after another, so nothing has to
// be rebuilt between them.
const std::string kPartsFn =
    "async fn from_request_parts(parts: &mut ::zelk::http::request::Parts, state: &S,) -> "
    "::std::result::Result<Self, Self::Rejection>";
// The tail of a field with neither `via` nor a container rejection. `identity` fills the place of
// the unwrapping closure, the error becomes a response, and `?` leaves the method at the first
// field that fails.
const std::string kPlainTail =
    ".map(::std::convert::identity).map_err(::zelk::response::IntoResponse::into_response)?";

// Form B: a field taken from the parts of a request that later fields still need.
std::string split_field(const std::string& member, const std::string& tail) {
  // The result waits in `value` because `req` must be whole again before the block ends: the next
  // field starts from it. The tail comes before the rebuild, so a failing field returns without
  // it.
  return member +
         ": { let (mut parts, body) = req.into_parts(); let value = "
         "::zelk::extract::FromRequestParts::from_request_parts(&mut parts, "
         "::std::convert::identity(state),).await" +
         tail + "; req = ::zelk::http::Request::from_parts(parts, body); value },";
}
std::string last_field(const std::string& member, const std::string& tail) {
  // Hands over `req` by value, which works once and only when no later field needs it. Unlike the
  // two parts forms, this call has no comma after the state argument.
  return member +
         ": { ::zelk::extract::FromRequest::from_request(req, "
         "::std::convert::identity(state)).await" +
         tail + " },";
}
std::string parts_field(const std::string& member, const std::string& tail) {
  // Passes `parts` as it is, where the split form has to borrow its local with `&mut parts`.
  return member +
         ": { ::zelk::extract::FromRequestParts::from_request_parts(parts, "
         "::std::convert::identity(state),).await" +
         tail + " },";
}
// `inits` is a plain concatenation of field initialisers. Each helper ends its text with a comma,
// so callers add no separator, and an empty string stands for a struct without fields.
std::string request_impl(const std::string& name, const std::string& rejection,
                         const std::string& inits) {
  return kAttrs + "impl<S> ::zelk::extract::FromRequest<S> for " + name + " " + kGenericS +
         " { type Rejection = " + rejection + "; " + kRequestFn +
         " { ::std::result::Result::Ok(Self { " + inits + " }) } }";
}
// The counterpart for the parts trait. It differs from the request version in the trait name and
// the method signature, not in the way the value is built.
std::string parts_impl(const std::string& name, const std::string& rejection,
                       const std::string& inits) {
  return kAttrs + "impl<S> ::zelk::extract::FromRequestParts<S> for " + name + " " + kGenericS +
         " { type Rejection = " + rejection + "; " + kPartsFn +
         " { ::std::result::Result::Ok(Self { " + inits + " }) } }";
}

// Reading the body consumes the request, so at most one field can have it. The position decides,
// not the field's type.
TEST(FromRequestFields, OnlyTheLastFieldOfAFromRequestStructSeesTheWholeRequest) {
  auto e = expand_derive("#[derive(FromRequest)] struct Params { a: A, b: B }");
  EXPECT_TRUE(
      output_is(e, request_impl("Params", "::zelk::response::Response",
                                split_field("a", kPlainTail) + last_field("b", kPlainTail))));

  // With three fields the middle one is split like the first: what matters is being last, not
  // coming after another field.
  e = expand_derive("#[derive(FromRequest)] struct Params { a: A, b: B, c: C }");
  EXPECT_TRUE(
      output_is(e, request_impl("Params", "::zelk::response::Response",
                                split_field("a", kPlainTail) + split_field("b", kPlainTail) +
                                    last_field("c", kPlainTail))));

  // A single field is also the last one, so the request is never taken apart.
  e = expand_derive("#[derive(FromRequest)] struct One { only: A }");
  EXPECT_TRUE(output_is(
      e, request_impl("One", "::zelk::response::Response", last_field("only", kPlainTail))));
}

// Here the last field has no special role, since the method never receives a body.
TEST(FromRequestFields, FromRequestPartsExtractsEveryFieldFromTheParts) {
  auto e = expand_derive("#[derive(FromRequestParts)] struct Params { a: A, b: B }");
  EXPECT_TRUE(
      output_is(e, parts_impl("Params", "::zelk::response::Response",
                              parts_field("a", kPlainTail) + parts_field("b", kPlainTail))));
}

// Rust accepts `Self { 0: ..., 1: ... }` for tuple structs, so one template serves both kinds and
// the index takes the place of the name.
TEST(FromRequestFields, TupleFieldsAreNamedByTheirIndex) {
  auto e = expand_derive("#[derive(FromRequestParts)] struct P(A, B);");
  EXPECT_TRUE(
      output_is(e, parts_impl("P", "::zelk::response::Response",
                              parts_field("0", kPlainTail) + parts_field("1", kPlainTail))));

  e = expand_derive("#[derive(FromRequest)] struct P(A, B);");
  EXPECT_TRUE(
      output_is(e, request_impl("P", "::zelk::response::Response",
                                split_field("0", kPlainTail) + last_field("1", kPlainTail))));
}

// The last path segment must be `Option` with exactly one type argument or `Result` with exactly
// two. `Option<'static>` has the right count but a lifetime is not a type, so it is a plain field.
// Nesting is not followed: `Option<Result<A, E>>` is an Option, and `(Option<A>,)` is a tuple and
// hence plain.
TEST(FromRequestFields, TheTailFollowsTheOutermostShapeOfTheFieldType) {
  // `.ok()` turns a failed extraction into `None`. With no `?` in it, this tail cannot leave the
  // method.
  const std::string option = ".ok().map(::std::convert::identity)";
  // Keeps the outcome as it is, so the error ends up in the field instead of ending the method.
  const std::string result = ".map(::std::convert::identity)";
  struct Case {
    const char* ty;
    // Refers to one of the two strings above or to `kPlainTail`, all of which outlive the table.
    const std::string& tail;
  };
  const Case cases[] = {
      {"Option<A>", option},
      {"std::option::Option<A>", option},
      {"Option<Result<A, E>>", option},
      {"Option<Json<T>>", option},
      {"Option", kPlainTail},
      {"Option<'static>", kPlainTail},
      {"Option<A, B>", kPlainTail},
      {"&'static Option<A>", kPlainTail},
      {"MaybeA", kPlainTail},
      {"Result<A, E>", result},
      {"std::result::Result<A, E>", result},
      {"Result<A>", kPlainTail},
      {"Result<A, E, F>", kPlainTail},
      {"Result<'static, E>", kPlainTail},
      {"Result", kPlainTail},
      {"(Option<A>,)", kPlainTail},
  };
  for (const Case& c : cases) {
    const std::string ty = c.ty;
    auto e = expand_derive("#[derive(FromRequestParts)] struct P { a: " + ty + " }");
    EXPECT_TRUE(
        output_is(e, parts_impl("P", "::zelk::response::Response", parts_field("a", c.tail))))
        << ty;
  }
}

// The Option and Result fields have no error left to convert, so `MyRejection` shows up in the
// tail of `c` alone, besides being the associated type.
TEST(FromRequestFields, ContainerRejectionConvertsOnlyPlainFields) {
  auto e = expand_derive(
      "#[derive(FromRequest)] #[from_request(rejection(MyRejection))]\n"
      "struct P { a: Option<A>, b: Result<B, E>, c: C }");
  EXPECT_TRUE(output_is(
      e, request_impl("P", "MyRejection",
                      split_field("a", ".ok().map(::std::convert::identity)") +
                          split_field("b", ".map(::std::convert::identity)") +
                          last_field("c",
                                     ".map(::std::convert::identity).map_err(<MyRejection as "
                                     "::std::convert::From<_>>::from)?"))));

  // The rejection type is copied whole, with its module path and generic arguments, into both
  // places where it is used.
  e = expand_derive(
      "#[derive(FromRequestParts)] #[from_request(rejection(crate::err::MyRejection<u8>))]\n"
      "struct P { a: A }");
  EXPECT_TRUE(output_is(
      e,
      parts_impl("P", "crate::err::MyRejection<u8>",
                 parts_field("a",
                             ".map(::std::convert::identity).map_err(<crate::err::MyRejection<u8> "
                             "as ::std::convert::From<_>>::from)?"))));
}

// The pattern `Json(inner)` tells the compiler which extractor to run, since the call itself names
// only the trait. The closure takes the place of `identity`, and the rest of the tail stays the
// same.
TEST(FromRequestFields, FieldViaUnwrapsTheNamedExtractor) {
  auto e =
      expand_derive("#[derive(FromRequest)] struct P { #[from_request(via(Json))] body: Payload }");
  EXPECT_TRUE(output_is(
      e, request_impl("P", "::zelk::response::Response",
                      last_field("body",
                                 ".map(|Json(inner)| inner)"
                                 ".map_err(::zelk::response::IntoResponse::into_response)?"))));

  // The closure is used for Option and Result fields too, and the via path
  // keeps its module prefix.
  e = expand_derive(
      "#[derive(FromRequestParts)] struct P {\n"
      "  #[from_request(via(ext::Extension))] a: Option<A>,\n"
      "  #[from_request(via(Query))] b: Result<B, E>,\n"
      "}");
  EXPECT_TRUE(output_is(e, parts_impl("P", "::zelk::response::Response",
                                      parts_field("a", ".ok().map(|ext::Extension(inner)| inner)") +
                                          parts_field("b", ".map(|Query(inner)| inner)"))));
}

// The three spellings of an empty struct must give the same output. Without a field nothing can
// return an error, so the rejection type is `Infallible`.
TEST(FromRequestFields, StructsWithoutFieldsCannotFail) {
  for (const char* src : {"#[derive(FromRequest)] struct A;", "#[derive(FromRequest)] struct A {}",
                          "#[derive(FromRequest)] struct A();"}) {
    auto e = expand_derive(src);
    EXPECT_TRUE(output_is(e, request_impl("A", "::std::convert::Infallible", ""))) << src;
  }
  // A rejection given on the container is kept even when there is no field that could produce it.
  auto e = expand_derive(
      "#[derive(FromRequestParts)] #[from_request(rejection(MyRejection))] struct A;");
  EXPECT_TRUE(output_is(e, parts_impl("A", "MyRejection", "")));

  // Fields that never fail still get the framework's response type.
  e = expand_derive("#[derive(FromRequestParts)] struct A { a: Option<X>, b: Result<Y, Z> }");
  EXPECT_TRUE(output_is(e, parts_impl("A", "::zelk::response::Response",
                                      parts_field("a", ".ok().map(::std::convert::identity)") +
                                          parts_field("b", ".map(::std::convert::identity)"))));
}

TEST(FromRequestFields, ExplicitStateIsWrittenForExactlyThatType) {
  auto e =
      expand_derive("#[derive(FromRequest)] #[from_request(state(AppState))] struct P { a: A }");
  // Written out because `request_impl` always puts `S` in the header. The concrete type needs no
  // bounds, which leaves `where` empty, and the initialisers are the same as for a generic state.
  EXPECT_TRUE(output_is(
      e, kAttrs +
             "impl<> ::zelk::extract::FromRequest<AppState> for P where { type Rejection = "
             "::zelk::response::Response; async fn from_request(mut req: "
             "::zelk::http::Request<::zelk::body::Body>, state: &AppState,) -> "
             "::std::result::Result<Self, Self::Rejection> { ::std::result::Result::Ok(Self { " +
             last_field("a", kPlainTail) + " }) } }"));
}

// A field accepts `via` and nothing else, so `rejection(R)` is refused here although the container
// takes it. In the second row both fields are wrong and only the first is reported. A repeated
// `via` is reported at its second occurrence, as on the container.
TEST(FromRequestFields, FieldAttributeErrorsInDeclarationOrder) {
  struct Case {
    std::string source;
    std::string message;
    std::string needle;
    int nth;
  };
  const Case cases[] = {
      {"#[derive(FromRequest)] struct P { a: A, #[from_request(foo)] b: B }", "expected `via`",
       "foo", 0},
      {"#[derive(FromRequest)] struct P { #[from_request(x)] a: A, #[from_request(y)] b: B }",
       "expected `via`", "x", 0},
      {"#[derive(FromRequestParts)] struct P { #[from_request(rejection(R))] a: A }",
       "expected `via`", "rejection", 0},
      {"#[derive(FromRequestParts)] struct P(#[from_request(via(A))] #[from_request(via(B))] X);",
       "`via` specified more than once", "via", 1},
      {"#[derive(FromRequest)] struct P { #[from_request(via(A), via(B))] a: X }",
       "`via` specified more than once", "via", 1},
      {"#[derive(FromRequest)] struct P { #[from_request] a: X }",
       "expected attribute arguments in parentheses: #[from_request(...)]", "from_request", 0},
  };
  for (const Case& c : cases) {
    auto e = expand_derive(c.source);
    EXPECT_TRUE(fails_with(e, c.message, at(c.source, c.needle, c.nth))) << c.source;
  }
}

TEST(FromRequestFields, InitialiserTokensCarryTheFieldTypeSpan) {
  // `a` is both a split field and an Option with `via`, while `b` is last and plain, so one struct
  // covers the different sources a span can come from. A type is identified by its first token:
  // `Option<A>` gives `Option`.
  auto e = expand_derive(
      "#[derive(FromRequest)] struct Params {\n"
      "  #[from_request(via(Extension))] a: Option<A>,\n"
      "  b: Vec<u8>,\n"
      "}");
  // The span checks would mean nothing for a failed expansion, so the test stops here and shows
  // the code.
  ASSERT_TRUE(e.ok) << e.code;
  // Form B for `a`, form C for `b`: the words of each form sit on the type.
  EXPECT_EQ(spans_of(e, "into_parts"), (std::vector<std::string>{"Option"}));
  EXPECT_EQ(spans_of(e, "from_parts"), (std::vector<std::string>{"Option"}));
  // Only the Option field calls `ok`, so `b` adds no second entry.
  EXPECT_EQ(spans_of(e, "ok"), (std::vector<std::string>{"Option"}));
  EXPECT_EQ(spans_of(e, "await"), (std::vector<std::string>{"Option", "Vec"}));
  // The state argument of each call, then `$into_inner` of `b`.
  EXPECT_EQ(spans_of(e, "identity"), (std::vector<std::string>{"Option", "Vec", "Vec"}));
  // Once where it is bound and once as the result of the block. `b` uses the form without this
  // local.
  EXPECT_EQ(spans_of(e, "value"), (std::vector<std::string>{"Option", "Option"}));
  // The via closure sits on the via path; map_err's argument on the call site.
  EXPECT_EQ(spans_of(e, "inner"), (std::vector<std::string>{"Extension", "Extension"}));
  EXPECT_EQ(spans_of(e, "Extension"), (std::vector<std::string>{"Extension"}));
  // `a` turns its error into `None` and has nothing to map.
  EXPECT_EQ(spans_of(e, "map_err"), (std::vector<std::string>{"Vec"}));
  EXPECT_EQ(spans_of(e, "into_response"), (std::vector<std::string>{"FromRequest"}));
  // Names keep their source spans; the rest of the implementation is at the call site.
  EXPECT_EQ(spans_of(e, "Params"), (std::vector<std::string>{"Params"}));
  EXPECT_EQ(spans_of(e, "a"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(spans_of(e, "async_trait"), (std::vector<std::string>{"FromRequest"}));
  // The associated type and its use in the return type of the method.
  EXPECT_EQ(spans_of(e, "Rejection"), (std::vector<std::string>{"FromRequest", "FromRequest"}));
  EXPECT_EQ(spans_of(e, "Ok"), (std::vector<std::string>{"FromRequest"}));
}

// Every name of a generated local takes the span of its binding, so that the
// names resolve whatever hygiene the field's type carries: the method's
// parameters at the call site, form B's own locals at the field's type.
TEST(FromRequestFields, LocalsAreNamedAtTheSpanOfTheirBinding) {
  // The lists give the number of occurrences as well as their spans, so a new use of a local in
  // the template has to be added here too.
  auto e = expand_derive("#[derive(FromRequest)] struct P { a: Option<A>, b: Vec<u8> }");
  ASSERT_TRUE(e.ok) << e.code;
  using V = std::vector<std::string>;
  // The parameter, `req.into_parts()`, `req = ...`, then the last field's call.
  EXPECT_EQ(spans_of(e, "req"), V(4, "FromRequest"));
  // The parameter, then one use for each of the two fields.
  EXPECT_EQ(spans_of(e, "state"), V(3, "FromRequest"));
  // `let (mut parts, body)`, `&mut parts`, `from_parts(parts, body)`.
  EXPECT_EQ(spans_of(e, "parts"), V(3, "Option"));
  // After the module `body` of the parameter's type.
  EXPECT_EQ(spans_of(e, "body"), (V{"FromRequest", "Option", "Option"}));
  EXPECT_EQ(spans_of(e, "value"), V(2, "Option"));

  // Same fields, other derive. `parts` is now a parameter of the method and no longer a local of
  // the split form, so its span moves from the field's type to the call site.
  e = expand_derive("#[derive(FromRequestParts)] struct P { a: Option<A>, b: Vec<u8> }");
  ASSERT_TRUE(e.ok) << e.code;
  // The parameter and one call for each field.
  EXPECT_EQ(spans_of(e, "parts"), V(3, "FromRequestParts"));
  EXPECT_EQ(spans_of(e, "state"), V(3, "FromRequestParts"));
  // The call around `state` sits on the field's type, where rustc reports a
  // field that is no extractor; then each field's `$into_inner`.
  EXPECT_EQ(spans_of(e, "identity"), (V{"Option", "Option", "Vec", "Vec"}));
}

// A tuple index has no token of its own in the source, so its span has to come from the field that
// it stands for.
TEST(FromRequestFields, TupleMembersCarryTheSpanOfTheWholeField) {
  auto e = expand_derive("#[derive(FromRequestParts)] struct P(A, pub B);");
  ASSERT_TRUE(e.ok) << e.code;
  EXPECT_EQ(spans_of(e, "0"), (std::vector<std::string>{"A"}));
  // Without span joining the whole field is named by its first token.
  EXPECT_EQ(spans_of(e, "1"), (std::vector<std::string>{"pub"}));
}

}  // namespace
}  // namespace zelk::from_request_test
