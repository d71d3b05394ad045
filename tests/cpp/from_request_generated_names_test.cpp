// The type parameters an extractor implementation declares are `S`, `M` and
// `T` unless the item already uses one of these names; then the first unused
// of `S0`, `S1`, ... (or `M0`, ..., `T0`, ...) is declared in its place.
#include <string>

#include "from_request_test_support.hpp"

namespace zelk::from_request_test {
namespace {

const std::string kAttrs = "#[::zelk::async_trait] #[automatically_derived] ";

// A FromRequestParts struct `name { a: A }` extracted field by field for the
// state parameter `s`.
std::string parts_impl(
    const std::string& name, const std::string& s,
    const std::string& rejection = "::zelk::response::Response",
    const std::string& map_err = "::zelk::response::IntoResponse::into_response") {
  return kAttrs + "impl<" + s + "> ::zelk::extract::FromRequestParts<" + s + "> for " + name +
         " where " + s +
         ": ::std::marker::Send + ::std::marker::Sync, { type Rejection = " + rejection +
         "; async fn from_request_parts(parts: &mut ::zelk::http::request::Parts, state: &" + s +
         ",) -> ::std::result::Result<Self, Self::Rejection> { ::std::result::Result::Ok(Self { a: "
         "{ ::zelk::extract::FromRequestParts::from_request_parts(parts, "
         "::std::convert::identity(state),).await.map(::std::convert::identity).map_err(" +
         map_err + ")? }, }) } }";
}

TEST(FromRequestGeneratedNames, TheStateParameterAvoidsEveryNameOfTheItem) {
  struct Case {
    std::string source;
    std::string expected;
  };
  const std::string d = "#[derive(FromRequestParts)] ";
  const Case cases[] = {
      // Unchanged wherever the item does not use `S`.
      {d + "struct P { a: A }", parts_impl("P", "S")},
      {d + "struct P { a: Sx }", parts_impl("P", "S")},
      {d + "struct S1 { a: S00 }", parts_impl("S1", "S")},
      // The struct, a field type, the rejection, an attribute: all count.
      {d + "struct S { a: A }", parts_impl("S", "S0")},
      {d + "struct r#S { a: A }", parts_impl("r#S", "S0")},
      {d + "struct P { a: S }", parts_impl("P", "S0")},
      {d + "#[from_request(rejection(S))] struct P { a: A }",
       parts_impl("P", "S0", "S", "<S as ::std::convert::From<_>>::from")},
      {d + "#[doc(alias(S))] struct P { a: A }", parts_impl("P", "S0")},
      {d + "struct P { #[serde(rename(S))] a: A }", parts_impl("P", "S0")},
      {d + "struct P { a: Vec<[Option<(u8, S)>; 2]> }", parts_impl("P", "S0")},
      // Literals are not names.
      {d + "#[doc = \"S\"] struct P { a: A }", parts_impl("P", "S")},
      // The first name not taken.
      {d + "struct S { a: S0 }", parts_impl("S", "S1")},
      {d + "struct S { a: (S1, S0) }", parts_impl("S", "S2")},
      {d + "struct S { a: (S1, S2) }", parts_impl("S", "S0")},
  };
  for (const Case& c : cases) {
    auto e = expand_derive(c.source);
    EXPECT_TRUE(output_is(e, c.expected)) << c.source;
  }
}

// The names are counted by bits for the first 64 candidates of each base and
// by the general count past them: the first free one either side of the
// 64th, for the state and for the wrapped parameter.
TEST(FromRequestGeneratedNames, ManyTakenNamesEitherSideOfTheSixtyFourthCandidate) {
  struct Case {
    int taken;  // `X`, `X0`, ... `X{taken - 2}`
    const char* state;
    const char* wrapped;
  };
  const Case cases[] = {
      {63, "S62", "T62"}, {64, "S63", "T63"}, {65, "S64", "T64"}, {90, "S89", "T89"}};
  for (const Case& c : cases) {
    std::string names = "S, T";
    for (int i = 0; i + 1 < c.taken; ++i) {
      names += ", S" + std::to_string(i) + ", T" + std::to_string(i);
    }
    const std::string source =
        "#[derive(FromRequestParts)] #[from_request(via(Json))] #[doc(alias(" + names +
        "))] struct W<U>(U);";
    const std::string s = c.state;
    const std::string w = c.wrapped;
    auto e = expand_derive(source);
    EXPECT_TRUE(header_is(e, kAttrs + "impl<" + s + ", " + w +
                                 "> ::zelk::extract::FromRequestParts<" + s + "> for W<" + w +
                                 "> where Json<" + w + ">: ::zelk::extract::FromRequestParts<" + s +
                                 ">, " + s + ": ::std::marker::Send + ::std::marker::Sync,"))
        << c.taken;
  }
}

// The struct `S` would otherwise be `impl<S> ... for S`, where `Self` is the
// parameter and `Self { ... }` no struct.
TEST(FromRequestGeneratedNames, EveryStrategyAndStateTakesTheFreeName) {
  auto e = expand_derive("#[derive(FromRequest)] struct S { a: State<A>, b: State<B> }");
  EXPECT_TRUE(output_is(
      e, kAttrs +
             "impl<S0> ::zelk::extract::FromRequest<S0> for S where S0: ::std::marker::Send + "
             "::std::marker::Sync, { type Rejection = ::zelk::response::Response; async fn "
             "from_request(mut req: ::zelk::http::Request<::zelk::body::Body>, state: &S0,) -> "
             "::std::result::Result<Self, Self::Rejection> { ::std::unimplemented!() } } "
             "::core::compile_error! { \"can't infer state type, please add "
             "`#[from_request(state(MyStateType))]` attribute\" }"));

  e = expand_derive(
      "#[derive(FromRequestParts)] #[from_request(via(Extension))] struct S { a: A }");
  EXPECT_TRUE(output_is(
      e, kAttrs + "impl<S0> ::zelk::extract::FromRequestParts<S0> for S where Extension<Self>: "
                  "::zelk::extract::FromRequestParts<S0>, S0: ::std::marker::Send + "
                  "::std::marker::Sync, { type Rejection = ::zelk::response::Response; async fn "
                  "from_request_parts(parts: &mut ::zelk::http::request::Parts, state: &S0,) -> "
                  "::std::result::Result<Self, Self::Rejection> { "
                  "::zelk::extract::FromRequestParts::from_request_parts(parts, state).await"
                  ".map(|Extension(value)| value)"
                  ".map_err(::zelk::response::IntoResponse::into_response) } }"));

  e = expand_derive("#[derive(FromRequest)] #[from_request(via(Json), rejection(S))] enum S {}");
  EXPECT_TRUE(output_is(
      e, kAttrs + "impl<S0> ::zelk::extract::FromRequest<S0> for S where S0: ::std::marker::Send + "
                  "::std::marker::Sync, { type Rejection = S; async fn "
                  "from_request(req: ::zelk::http::Request<::zelk::body::Body>, state: &S0,) -> "
                  "::std::result::Result<Self, Self::Rejection> { "
                  "::zelk::extract::FromRequest::from_request(req, state).await"
                  ".map(|Json(inner)| inner).map_err(::std::convert::From::from) } }"));
}

TEST(FromRequestGeneratedNames, TheMarkerAvoidsTheItemsNames) {
  const std::string tail =
      " { type Rejection = ::zelk::response::Response; async fn from_request(req: "
      "::zelk::http::Request<::zelk::body::Body>, state: &AppState,) -> "
      "::std::result::Result<Self, Self::Rejection> { "
      "::zelk::extract::FromRequest::from_request(req, state).await.map(|State(value)| value)"
      ".map_err(::zelk::response::IntoResponse::into_response) } }";
  auto e =
      expand_derive("#[derive(FromRequest)] #[from_request(via(State))] struct AppState { m: M }");
  EXPECT_TRUE(output_is(e, kAttrs +
                               "impl<M0> ::zelk::extract::FromRequest<AppState, M0> for AppState "
                               "where State<Self>: ::zelk::extract::FromRequest<AppState, M0>," +
                               tail));
  e = expand_derive("#[derive(FromRequest)] #[from_request(via(State))] struct AppState { a: A }");
  EXPECT_TRUE(output_is(e, kAttrs +
                               "impl<M> ::zelk::extract::FromRequest<AppState, M> for AppState "
                               "where State<Self>: ::zelk::extract::FromRequest<AppState, M>," +
                               tail));
}

// `impl<S, T> ... for T<T>` would hand arguments to the parameter.
TEST(FromRequestGeneratedNames, TheWrappedParameterAvoidsNamesFromOutsideTheStructsOwn) {
  struct Case {
    const char* source;
    const char* param;    // as declared after `impl<S, `
    const char* name;     // the struct
    const char* wrapped;  // the parameter's name
    const char* via;
  };
  const Case cases[] = {
      // The struct's own `T` is replaced, so it does not count.
      {"struct W<T>(T);", "T", "W", "T", "Json"},
      {"struct W<T: Into<T>>(T);", "T: Into<T>", "W", "T", "Json"},
      // A `T` outside the parameter's scope does.
      {"struct T<U>(U);", "T0", "T", "T0", "Json"},
      {"struct T<T>(T);", "T0", "T", "T0", "Json"},
      {"struct W<U: From<T>>(U);", "T0: From<T>", "W", "T0", "Json"},
      {"struct T<U: Into<T0>>(U);", "T1: Into<T0>", "T", "T1", "Json"},
      {"struct W<U: Into<T0>>(U);", "T: Into<T0>", "W", "T", "Json"},
  };
  for (const Case& c : cases) {
    const std::string source =
        std::string("#[derive(FromRequest)] #[from_request(via(") + c.via + "))] " + c.source;
    const std::string w = c.wrapped;
    const std::string via = c.via;
    auto e = expand_derive(source);
    EXPECT_TRUE(output_is(
        e, kAttrs + "impl<S, " + c.param + "> ::zelk::extract::FromRequest<S> for " + c.name + "<" +
               w + "> where " + via + "<" + w +
               ">: ::zelk::extract::FromRequest<S>, S: ::std::marker::Send + ::std::marker::Sync, "
               "{ type Rejection = ::zelk::response::Response; async fn from_request(req: "
               "::zelk::http::Request<::zelk::body::Body>, state: &S,) -> "
               "::std::result::Result<Self, Self::Rejection> { "
               "::zelk::extract::FromRequest::from_request(req, state).await.map(|" +
               via + "(value)| " + c.name +
               "(value)).map_err(::zelk::response::IntoResponse::into_response) } }"))
        << source;
  }

  // A via extractor named `T` is outside the struct's scope; a rejection
  // named `T` is the struct's parameter, now the implementation's `T0`.
  auto e = expand_derive(
      "#[derive(FromRequestParts)] #[from_request(via(T), rejection(T))] struct W<T>(T);");
  EXPECT_TRUE(output_is(
      e, kAttrs +
             "impl<S, T0> ::zelk::extract::FromRequestParts<S> for W<T0> where T<T0>: "
             "::zelk::extract::FromRequestParts<S>, T0: ::std::convert::From<<T<T0> as "
             "::zelk::extract::FromRequestParts<S>>::Rejection>, S: ::std::marker::Send + "
             "::std::marker::Sync, { type Rejection = T0; async fn from_request_parts(parts: &mut "
             "::zelk::http::request::Parts, state: &S,) -> ::std::result::Result<Self, "
             "Self::Rejection> { ::zelk::extract::FromRequestParts::from_request_parts(parts, "
             "state).await.map(|T(value)| W(value)).map_err(::std::convert::From::from) } }"));

  // The state's name is chosen over the whole item: a parameter named `S`,
  // replaced by `T`, still moves the state to `S0`.
  e = expand_derive("#[derive(FromRequest)] #[from_request(via(Json))] struct W<S>(S);");
  EXPECT_TRUE(header_is(e, kAttrs + "impl<S0, T> ::zelk::extract::FromRequest<S0> for W<T> where "
                                    "Json<T>: ::zelk::extract::FromRequest<S0>, S0: "
                                    "::std::marker::Send + ::std::marker::Sync,"));
}

}  // namespace
}  // namespace zelk::from_request_test
