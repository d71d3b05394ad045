// Structs and enums extracted at once through the extractor named by the
// container's `via(...)`.
#include <algorithm>
#include <string>

#include "from_request_test_support.hpp"

namespace zelk::from_request_test {
namespace {

const std::string kAttrs = "#[::zelk::async_trait] #[automatically_derived] ";
// The last predicate of the `where` clause, written only when the state is generic. Its comma
// belongs to the expected tokens.
const std::string kBoundS = "S: ::std::marker::Send + ::std::marker::Sync,";
// Both parameter lists spell the state as `&S`, so they fit only implementations generic over `S`.
// Tests with a known state write the signature out instead.
const std::string kRequestParams =
    "(req: ::zelk::http::Request<::zelk::body::Body>, state: &S,) -> "
    "::std::result::Result<Self, Self::Rejection>";
const std::string kPartsParams =
    "(parts: &mut ::zelk::http::request::Parts, state: &S,) -> "
    "::std::result::Result<Self, Self::Rejection>";
const std::string kIntoResponse = "::zelk::response::IntoResponse::into_response";

// `param` is the implementation's own parameter as declared after `S, `.
std::string generic_payload_impl(const std::string& param) {
  // Only the declaration takes `param` whole; every use writes a bare `T`. With `T: Clone` the
  // text starts `impl<S, T: Clone>` but goes on with `Payload<T>` and `Json<T>`. A parameter
  // renamed to `T0` cannot be expressed with this helper.
  return kAttrs + "impl<S, " + param +
         "> ::zelk::extract::FromRequest<S> for Payload<T> where Json<T>: "
         "::zelk::extract::FromRequest<S>, " +
         kBoundS + " { type Rejection = ::zelk::response::Response; async fn from_request" +
         kRequestParams +
         " { ::zelk::extract::FromRequest::from_request(req, state).await"
         ".map(|Json(value)| Payload(value)).map_err(" +
         kIntoResponse + ") } }";
}

// The extractor is asked for `Json<T>`, the field's type, and not for `Json<Self>`, so the closure
// has to rebuild the struct with `Payload(value)`.
TEST(FromRequestVia, GenericTupleStructAsksTheViaExtractorForItsField) {
  auto e = expand_derive("#[derive(FromRequest)] #[from_request(via(Json))] struct Payload<T>(T);");
  EXPECT_TRUE(output_is(e, generic_payload_impl("T")));
}

// No row uses a `T` other than the struct's own parameter, which is what keeps the new name at
// `T`. A foreign `T` in a bound would move it to `T0` and break the shared expected text.
TEST(FromRequestVia, TheImplementationsParameterKeepsTheStructsBounds) {
  // The parameter is always `T`; the struct's bounds follow it, aimed at `T`
  // where they name the struct's parameter; a default and attributes do not.
  struct Case {
    // The parameter list together with the tuple body, pasted directly after `Payload`; the loop
    // adds the semicolon.
    const char* params;
    const char* param;
  };
  // Two kinds of `=` must be told apart: the one in `Iterator<Item = u8>` belongs to the bound and
  // stays, the one outside the angle brackets starts the default and ends the bounds. The `>` of
  // `->` closes no bracket, or `<U: Fn() -> U>` would end too early. When no bound is left, as in
  // `<U:>`, the colon goes too.
  const Case cases[] = {
      {"<U>(U)", "T"},
      {"<T = String>(T)", "T"},
      {"<T: Clone>(T)", "T: Clone"},
      {"<T: Clone = String>(T)", "T: Clone"},
      {"<U: = String>(U)", "T"},
      {"<U:>(U)", "T"},
      {"<U: Clone + Into<Vec<U>> = Vec<U>>(U)", "T: Clone + Into<Vec<T>>"},
      {"<U: Iterator<Item = u8>>(U)", "T: Iterator<Item = u8>"},
      {"<U: Iterator<Item = u8> = std::vec::IntoIter<u8>>(U)", "T: Iterator<Item = u8>"},
      {"<U: Fn() -> U>(U)", "T: Fn() -> T"},
      {"<U: Fn(u8) -> Vec<u8> = fn(u8) -> Vec<u8>>(U)", "T: Fn(u8) -> Vec<u8>"},
      {"<U: 'static + ?Sized>(U)", "T: 'static + ?Sized"},
      {"<U: for<'a> From<&'a U>>(U)", "T: for<'a> From<&'a T>"},
      // A path continuation named like the parameter is another item.
      {"<U: other::U<U>>(U)", "T: other::U<T>"},
      {"<#[cfg(all())] U: Clone>(U)", "T: Clone"},
      {"<r#U: Into<r#U>>(r#U)", "T: Into<T>"},
  };
  for (const Case& c : cases) {
    const std::string src =
        std::string("#[derive(FromRequest)] #[from_request(via(Json))] struct Payload") + c.params +
        ";";
    EXPECT_TRUE(output_is(expand_derive(src), generic_payload_impl(c.param))) << src;
  }

  // The bounds keep their spans.
  auto e = expand_derive(
      "#[derive(FromRequest)] #[from_request(via(Json))] struct Payload<U: Into<U>>(U);");
  ASSERT_TRUE(e.ok) << e.code;
  // One entry, because the bounds are written only where the parameter is declared; `Payload<T>`
  // and `Json<T>` repeat the bare name.
  EXPECT_EQ(spans_of(e, "Into"), (std::vector<std::string>{"Into"}));
  // The renamed `U` of the bound stays where it was written.
  EXPECT_EQ(spans_of(e, "T"),
            (std::vector<std::string>{"FromRequest", "U", "FromRequest", "FromRequest"}));
}

// The conversion closing the chain is `From::from`, so the implementation needs the bound that
// `MyRejection` can be made from the extractor's own rejection. The default rejection needs no
// such bound, as it goes through `into_response`. Predicate order matters to the comparison:
// extractor, rejection, then `S`.
TEST(FromRequestVia, StructWithCustomRejectionGetsAFromBound) {
  auto e = expand_derive(
      "#[derive(FromRequestParts)] #[from_request(via(Extension), rejection(MyRejection))]\n"
      "struct Payload { a: A, b: B }");
  EXPECT_TRUE(output_is(
      e, kAttrs +
             "impl<S> ::zelk::extract::FromRequestParts<S> for Payload where Extension<Self>: "
             "::zelk::extract::FromRequestParts<S>, MyRejection: "
             "::std::convert::From<<Extension<Self> as "
             "::zelk::extract::FromRequestParts<S>>::Rejection>, " +
             kBoundS + " { type Rejection = MyRejection; async fn from_request_parts" +
             kPartsParams +
             " { ::zelk::extract::FromRequestParts::from_request_parts(parts, state).await"
             ".map(|Extension(value)| value).map_err(::std::convert::From::from) } }"));

  // The bound names `T` for a generic struct, and the same trait generics.
  e = expand_derive(
      "#[derive(FromRequest)] #[from_request(via(Json), rejection(R), state(AppState))]\n"
      "struct Payload<T>(T);");
  // With the state given, `S` disappears from the parameter list and its bound from the `where`
  // clause, which leaves `impl<T>`. `AppState` then stands in all three places where the trait is
  // applied, including the one inside the rejection's bound.
  EXPECT_TRUE(output_is(
      e, kAttrs + "impl<T> ::zelk::extract::FromRequest<AppState> for Payload<T> where Json<T>: "
                  "::zelk::extract::FromRequest<AppState>, R: ::std::convert::From<<Json<T> as "
                  "::zelk::extract::FromRequest<AppState>>::Rejection>, { type Rejection = R; "
                  "async fn from_request(req: ::zelk::http::Request<::zelk::body::Body>, state: "
                  "&AppState,) -> ::std::result::Result<Self, Self::Rejection> { "
                  "::zelk::extract::FromRequest::from_request(req, state).await"
                  ".map(|Json(value)| Payload(value)).map_err(::std::convert::From::from) } }"));
}

// The rejection and state types may name the struct's parameter: they name
// the implementation's, whatever it is called, with or without bounds and a
// default, also inside a macro's fragment.
TEST(FromRequestVia, RejectionAndStateMayNameTheStructsParameter) {
  struct Case {
    // Further arguments for the same `from_request` attribute, placed after `via(Json), `.
    const char* attrs;
    const char* params;
    const char* param;      // the implementation's, as declared
    const char* rejection;  // as written in the implementation
  };
  // Renaming follows what a name refers to, not its spelling alone. In `U::Rejection` the first
  // segment is the parameter and becomes `T`, while the `U` ending `other::U` is left as it is.
  // For `errors::Bad<U, Vec<U>>` both nested arguments change.
  const Case cases[] = {
      // `T` in the attribute makes the implementation's parameter `T0`.
      {"rejection(BadBody<T>)", "<T>(T)", "T0", "BadBody<T0>"},
      {"rejection(BadBody<U>)", "<U: Clone = String>(U)", "T: Clone", "BadBody<T>"},
      {"rejection(errors::Bad<U, Vec<U>>)", "<U>(U)", "T", "errors::Bad<T, Vec<T>>"},
      // A path continuation named like the parameter is another item.
      {"rejection(U::Rejection)", "<U>(U)", "T", "T::Rejection"},
      {"rejection(other::U)", "<U>(U)", "T", "other::U"},
      {"rejection(T)", "<T: Send>(T)", "T0: Send", "T0"},
  };
  for (const Case& c : cases) {
    const std::string src = std::string("#[derive(FromRequest)] #[from_request(via(Json), ") +
                            c.attrs + ")] struct Payload" + c.params + ";";
    const std::string param = c.param;
    // Cuts the declaration down to the bare name: `T: Clone` gives `T`. For `T0` there is no
    // colon, find() returns npos and substr() keeps the whole text.
    const std::string t = param.substr(0, param.find(':'));
    const std::string rejection = c.rejection;
    EXPECT_TRUE(output_is(
        expand_derive(src),
        kAttrs + "impl<S, " + param + "> ::zelk::extract::FromRequest<S> for Payload<" + t +
            "> where Json<" + t + ">: ::zelk::extract::FromRequest<S>, " + rejection +
            ": ::std::convert::From<<Json<" + t +
            "> as ::zelk::extract::FromRequest<S>>::Rejection>, " + kBoundS +
            " { type Rejection = " + rejection + "; async fn from_request" + kRequestParams +
            " { ::zelk::extract::FromRequest::from_request(req, state).await.map(|Json(value)| "
            "Payload(value)).map_err(::std::convert::From::from) } }"))
        << src;
  }

  // Putting `state` beside `via` or in a second attribute gives the same output. The `T` inside
  // `St<T>` counts as a taken name, so the parameter becomes `T0` and the state type follows it as
  // `St<T0>`; the default `u8` is dropped.
  const char* state_sources[] = {
      "#[derive(FromRequest)] #[from_request(via(Json), state(St<T>))] struct Payload<T>(T);",
      "#[derive(FromRequest)] #[from_request(via(Json))] #[from_request(state(St<T>))] struct "
      "Payload<T = u8>(T);",
  };
  for (const char* src : state_sources) {
    EXPECT_TRUE(output_is(
        expand_derive(src),
        kAttrs +
            "impl<T0> ::zelk::extract::FromRequest<St<T0>> for Payload<T0> where Json<T0>: "
            "::zelk::extract::FromRequest<St<T0>>, { type Rejection = "
            "::zelk::response::Response; async fn from_request(req: "
            "::zelk::http::Request<::zelk::body::Body>, state: &St<T0>,) -> "
            "::std::result::Result<Self, Self::Rejection> { "
            "::zelk::extract::FromRequest::from_request(req, state).await.map(|Json(value)| "
            "Payload(value)).map_err(" +
            kIntoResponse + ") } }"))
        << src;
  }

  // A renamed name keeps the span of the one it replaces.
  auto e = expand_derive(
      "#[derive(FromRequestParts)] #[from_request(via(Extension), rejection(Bad<U>), "
      "state(St<U>))] struct Payload<U>(U);");
  ASSERT_TRUE(e.ok) << e.code;
  // The rejection type is written twice, as the subject of its `From` bound and as the associated
  // type.
  EXPECT_EQ(spans_of(e, "Bad"), (std::vector<std::string>{"Bad", "Bad"}));
  // The state type is written four times: in the header's trait, in the extractor's bound, in the
  // rejection's bound and as the type of `state`.
  EXPECT_EQ(spans_of(e, "St"), (std::vector<std::string>{"St", "St", "St", "St"}));
  const std::vector<std::string> t = spans_of(e, "T");
  // Six is the two copies of `Bad<U>` plus the four of `St<U>`, each bringing one renamed name.
  // The other `T` tokens, such as the declaration and `Payload<T>`, are the writer's own, so the
  // test counts instead of comparing the whole list.
  EXPECT_EQ(std::count(t.begin(), t.end(), "U"), 6) << e.code;
}

// Under `FromRequest` a container `via(State)` adds the marker parameter `M`, passed as the
// trait's second argument in both the header and the bound. The state is the struct itself, so no
// `S` is declared.
TEST(FromRequestVia, ViaStateOnTheStateStructItself) {
  const std::string body =
      "type Rejection = ::zelk::response::Response; async fn from_request(req: "
      "::zelk::http::Request<::zelk::body::Body>, state: &AppState,) -> "
      "::std::result::Result<Self, Self::Rejection> { ::zelk::extract::FromRequest::from_request("
      "req, state).await.map(|State(value)| value).map_err(" +
      kIntoResponse + ") }";
  // The derive list also names `Clone`, which must not show up in the output: the comparison
  // covers every token.
  auto e = expand_derive(
      "#[derive(Clone, FromRequest)] #[from_request(via(State))] struct AppState { n: u8 }");
  EXPECT_TRUE(
      output_is(e, kAttrs +
                       "impl<M> ::zelk::extract::FromRequest<AppState, M> for AppState where "
                       "State<Self>: ::zelk::extract::FromRequest<AppState, M>, { " +
                       body + " }"));

  // No marker under FromRequestParts.
  e = expand_derive(
      "#[derive(FromRequestParts)] #[from_request(via(zelk::extract::State))] struct AppState;");
  // The path counts as `State` by its last segment, yet it is repeated in full, both in the bound
  // and in the closure's pattern.
  EXPECT_TRUE(output_is(
      e, kAttrs +
             "impl<> ::zelk::extract::FromRequestParts<AppState> for AppState where "
             "zelk::extract::State<Self>: ::zelk::extract::FromRequestParts<AppState>, { "
             "type Rejection = ::zelk::response::Response; async fn from_request_parts(parts: "
             "&mut ::zelk::http::request::Parts, state: &AppState,) -> "
             "::std::result::Result<Self, Self::Rejection> { "
             "::zelk::extract::FromRequestParts::from_request_parts(parts, state).await"
             ".map(|zelk::extract::State(value)| value).map_err(" +
             kIntoResponse + ") } }"));

  // The marker comes first among the parameters and last among the trait
  // arguments, around a generic state.
  e = expand_derive("#[derive(FromRequest)] #[from_request(via(State), state(S2))] struct Inner;");
  // The marker depends on the via path and not on where the state comes from: it is there although
  // `state(S2)` replaces the struct as the state type.
  EXPECT_TRUE(header_is(e, kAttrs + "impl<M> ::zelk::extract::FromRequest<S2, M> for Inner where "
                                    "State<Self>: ::zelk::extract::FromRequest<S2, M>,"));
}

// These shapes share one expected text because nothing about their fields reaches the output. The
// extractor is asked for `Self`, so the closure returns `value` as it is, where a generic tuple
// struct would be rebuilt around it.
TEST(FromRequestVia, UnitAndNamedStructsAreTheViaExtractorsValue) {
  for (const char* shape : {"struct P;", "struct P { a: A }", "struct P(A, B);", "struct P<T>;"}) {
    const std::string src =
        std::string("#[derive(FromRequestParts)] #[from_request(via(Extension))] ") + shape;
    auto e = expand_derive(src);
    EXPECT_TRUE(output_is(
        e, kAttrs +
               "impl<S> ::zelk::extract::FromRequestParts<S> for P where Extension<Self>: "
               "::zelk::extract::FromRequestParts<S>, " +
               kBoundS +
               " { type Rejection = ::zelk::response::Response; async fn "
               "from_request_parts" +
               kPartsParams +
               " { ::zelk::extract::FromRequestParts::from_request_parts(parts, state).await"
               ".map(|Extension(value)| value).map_err(" +
               kIntoResponse + ") } }"))
        << src;
  }
}

// Spans decide where the compiler reports a problem in generated code. Most of the template points
// at the via path, here `Json`, while pieces tied to the rejection or the state point at the
// derive's name, here `FromRequest`, and the user's own types keep their place.
TEST(FromRequestVia, StructTemplateTokensCarryTheViaPathSpan) {
  auto e = expand_derive(
      "#[derive(FromRequest)] #[from_request(via(Json), rejection(MyRejection))] struct "
      "Payload<T>(T);");
  ASSERT_TRUE(e.ok) << e.code;
  EXPECT_EQ(spans_of(e, "async_trait"), (std::vector<std::string>{"Json"}));
  // One is the name of the generated function, the other the method called on the extractor.
  EXPECT_EQ(spans_of(e, "from_request"), (std::vector<std::string>{"Json", "Json"}));
  EXPECT_EQ(spans_of(e, "req"), (std::vector<std::string>{"Json", "Json"}));
  // `FromRequest` of the header, the first bound and the method path on the
  // via path; the one inside the rejection bound at the call site.
  EXPECT_EQ(spans_of(e, "FromRequest"),
            (std::vector<std::string>{"Json", "Json", "FromRequest", "Json"}));
  // Both come from `Result<Self, Self::Rejection>`. The bounds add none, since a generic tuple
  // struct is extracted through `Json<T>`.
  EXPECT_EQ(spans_of(e, "Self"), (std::vector<std::string>{"Json", "Json"}));
  // `T` of the lists, of `<T>` and of the via arguments are the writer's own
  // small pieces: call site. The wrapped `value` names the closure's binding
  // and takes its span.
  EXPECT_EQ(spans_of(e, "T"),
            (std::vector<std::string>{"FromRequest", "FromRequest", "FromRequest", "FromRequest"}));
  EXPECT_EQ(spans_of(e, "value"), (std::vector<std::string>{"Json", "Json"}));
  // The bound on `MyRejection` and the conversion in `map_err`. spans_of matches the whole token
  // text, so `FromRequest` is not counted here.
  EXPECT_EQ(spans_of(e, "From"), (std::vector<std::string>{"FromRequest", "FromRequest"}));
  // The header's `for Payload<T>` and the closure's `Payload(value)`, both at the struct's own
  // name.
  EXPECT_EQ(spans_of(e, "Payload"), (std::vector<std::string>{"Payload", "Payload"}));
  EXPECT_EQ(spans_of(e, "MyRejection"), (std::vector<std::string>{"MyRejection", "MyRejection"}));
  // Six uses: the declaration, the trait in the header, in the extractor's bound and in the
  // rejection's bound, the predicate on `S`, and the type of `state`.
  EXPECT_EQ(spans_of(e, "S"), std::vector<std::string>(6, "FromRequest"));
}

TEST(FromRequestVia, FieldViaUnderContainerVia) {
  struct Case {
    std::string source;
    std::string message;
    // Text whose position the error must cover, looked up by at() as occurrence `nth`, counted
    // from 0. For `via` the container's own is occurrence 0, so a field's starts at 1.
    std::string needle;
    int nth;
  };
  const std::string both =
      "`#[from_request(via(...))]` on a field cannot be used together with "
      "`#[from_request(...)]` on the container";
  const Case cases[] = {
      {"#[derive(FromRequest)] #[from_request(via(Json))]\nstruct P { a: A, "
       "#[from_request(via(X))] "
       "b: B, #[from_request(via(Y))] c: C }",
       both, "via", 1},
      {"#[derive(FromRequestParts)] #[from_request(via(Json))] struct P<T>(#[from_request(via(X))] "
       "T);",
       both, "via", 1},
      // A malformed field attribute is reported as it is.
      {"#[derive(FromRequest)] #[from_request(via(Json))] struct P { #[from_request(foo)] a: A }",
       "expected `via`", "foo", 0},
  };
  for (const Case& c : cases) {
    auto e = expand_derive(c.source);
    EXPECT_TRUE(fails_with(e, c.message, at(c.source, c.needle, c.nth))) << c.source;
  }
}

// Unlike a struct, an enum gets no bound on the extractor, so `S` has the only predicate. The
// closure binds `inner` instead of `value`, and the variants never reach the output.
TEST(FromRequestVia, EnumIsTheViaExtractorsValue) {
  auto e = expand_derive(
      "#[derive(FromRequest)] #[from_request(via(Json))]\nenum Payload { A, B(u8), C { c: u8 } }");
  EXPECT_TRUE(
      output_is(e, kAttrs + "impl<S> ::zelk::extract::FromRequest<S> for Payload where " + kBoundS +
                       " { type Rejection = ::zelk::response::Response; async fn from_request" +
                       kRequestParams +
                       " { ::zelk::extract::FromRequest::from_request(req, state).await"
                       ".map(|Json(inner)| inner).map_err(" +
                       kIntoResponse + ") } }"));

  // A custom rejection adds no `From` bound for an enum either; only the associated type and the
  // conversion in `map_err` change.
  e = expand_derive(
      "#[derive(FromRequestParts)] #[from_request(via(Json), rejection(MyRejection))] enum "
      "Payload {}");
  EXPECT_TRUE(output_is(
      e, kAttrs + "impl<S> ::zelk::extract::FromRequestParts<S> for Payload where " + kBoundS +
             " { type Rejection = MyRejection; async fn from_request_parts" + kPartsParams +
             " { ::zelk::extract::FromRequestParts::from_request_parts(parts, state).await"
             ".map(|Json(inner)| inner).map_err(::std::convert::From::from) } }"));
}

// With the state known there is no `S` to bound and an enum has no other predicate, but the
// `where` keyword is still written, directly before the body.
TEST(FromRequestVia, EnumWithKnownStateHasAnEmptyWhereClause) {
  const std::string custom =
      "impl<> ::zelk::extract::FromRequest<AppState> for AppState where { type Rejection = "
      "::zelk::response::Response; async fn from_request(req: "
      "::zelk::http::Request<::zelk::body::Body>, state: &AppState,) -> "
      "::std::result::Result<Self, Self::Rejection> { ::zelk::extract::FromRequest::from_request("
      "req, state).await.map(|State(inner)| inner).map_err(" +
      kIntoResponse + ") } }";
  // Named explicitly, or the enum itself under a via path ending in `State`
  // (no marker type for an enum).
  auto e = expand_derive(
      "#[derive(FromRequest)] #[from_request(via(State), state(AppState))] enum AppState { A }");
  EXPECT_TRUE(output_is(e, kAttrs + custom));
  // Without `state(...)` the enum becomes its own state because of `via(State)`, and the output
  // must equal that of the explicit form above.
  e = expand_derive("#[derive(FromRequest)] #[from_request(via(State))] enum AppState { A }");
  EXPECT_TRUE(output_is(e, kAttrs + custom));
}

TEST(FromRequestVia, ViaOnVariantsOrTheirFields) {
  struct Case {
    std::string source;
    std::string message;
    std::string needle;
    int nth;
  };
  // The wording depends on where the attribute sits: on the variant itself, or on one of the
  // variant's fields.
  const std::string on = "`#[from_request(via(...))]` cannot be used on variants";
  const std::string inside = "`#[from_request(via(...))]` cannot be used inside variants";
  // Errors come out in source order, one per expansion, so rows with two misplaced attributes
  // expect the earlier one. An attribute that cannot be read is reported as such before its place
  // matters: in the last row `via(Json)` is occurrence 0 and `via(X)` is 1, so the repeated
  // `via(Y)` is 2.
  const Case cases[] = {
      {"#[derive(FromRequest)] #[from_request(via(Json))]\nenum E { A, #[from_request(via(X))] B "
       "}",
       on, "via", 1},
      // The variant's own attribute is reported before its fields'.
      {"#[derive(FromRequest)] #[from_request(via(Json))]\nenum E { #[from_request(via(X))] A("
       "#[from_request(via(Y))] u8) }",
       on, "via", 1},
      // An earlier variant's fields come before a later variant.
      {"#[derive(FromRequestParts)] #[from_request(via(Json))]\nenum E { A { "
       "#[from_request(via(Y))] a: u8 }, #[from_request(via(X))] B }",
       inside, "via", 1},
      {"#[derive(FromRequest)] #[from_request(via(Json))]\nenum E { A(u8, #[from_request(via(Y))] "
       "u8) }",
       inside, "via", 1},
      {"#[derive(FromRequest)] #[from_request(via(Json))]\nenum E { #[from_request(rejection(R))] "
       "A }",
       "expected `via`", "rejection", 0},
      {"#[derive(FromRequest)] #[from_request(via(Json))]\nenum E { A(#[from_request(via(X), "
       "via(Y))] u8) }",
       "`via` specified more than once", "via", 2},
  };
  for (const Case& c : cases) {
    auto e = expand_derive(c.source);
    // fails_with accepts exactly one error, so a second message for the other attribute in a row
    // would fail the test as surely as a wrong position.
    EXPECT_TRUE(fails_with(e, c.message, at(c.source, c.needle, c.nth))) << c.source;
  }
}

TEST(FromRequestVia, EnumTemplateTokensCarryTheViaPathSpan) {
  auto e =
      expand_derive("#[derive(FromRequestParts)] #[from_request(via(Json))] enum Payload { A }");
  ASSERT_TRUE(e.ok) << e.code;
  EXPECT_EQ(spans_of(e, "async_trait"), (std::vector<std::string>{"Json"}));
  // The header's trait and the method path. A struct would have a third, from the extractor's
  // bound that enums lack.
  EXPECT_EQ(spans_of(e, "FromRequestParts"), (std::vector<std::string>{"Json", "Json"}));
  EXPECT_EQ(spans_of(e, "parts"), (std::vector<std::string>{"Json", "Json"}));
  EXPECT_EQ(spans_of(e, "inner"), (std::vector<std::string>{"Json", "Json"}));
  // The default rejection points at the derive's name although the code around it points at
  // `Json`. `IntoResponse` is a different token and is not counted.
  EXPECT_EQ(spans_of(e, "Response"), (std::vector<std::string>{"FromRequestParts"}));
  EXPECT_EQ(spans_of(e, "into_response"), (std::vector<std::string>{"FromRequestParts"}));
  // Only the header names the enum, as the closure hands `inner` back without rebuilding anything.
  EXPECT_EQ(spans_of(e, "Payload"), (std::vector<std::string>{"Payload"}));
  EXPECT_EQ(spans_of(e, "Send"), (std::vector<std::string>{"FromRequestParts"}));
}

}  // namespace
}  // namespace zelk::from_request_test
