// Which state type the implementation is written for: explicit, inferred
// from `State<T>` fields and `via(State)` attributes, generic, or ambiguous.
#include <string>

#include "from_request_test_support.hpp"

namespace zelk::from_request_test {
namespace {

// Expected texts are glued together from fragments like this one and compared as tokens, so the
// trailing space only keeps the next word apart and extra blanks change nothing.
const std::string kAttrs = "#[::zelk::async_trait] #[automatically_derived] ";
const std::string kAmbiguous =
    "can't infer state type, please add `#[from_request(state(MyStateType))]` attribute";

// A known state leaves the implementation without a parameter of its own, hence `impl<>` and a
// `where` with no predicates. The text stops right after `where` because header_is cuts the output
// at its first brace group.
std::string custom_header(const std::string& state) {
  return kAttrs + "impl<> ::zelk::extract::FromRequestParts<" + state + "> for P where";
}
// The form used when no single state type is found: `S` is declared and bounded. The final comma
// is a token of the output and has to stay. It is built from kAttrs, so it must be defined after
// it.
const std::string kGenericHeader =
    kAttrs +
    "impl<S> ::zelk::extract::FromRequestParts<S> for P where S: ::std::marker::Send + "
    "::std::marker::Sync,";

TEST(FromRequestState, StructStateResolution) {
  struct Case {
    const char* body;
    std::string header;
  };
  // A candidate is the single type argument of a field type whose path ends in `State`:
  // `zelk::extract::State<app::AppState>` gives `app::AppState`. A `State` inside an option,
  // reference, tuple or array gives none, and neither does one with no argument, two arguments or
  // only a lifetime.
  const Case cases[] = {
      // Duplicates collapse; named and tuple fields alike.
      {"{ a: State<AppState>, b: State<AppState> }", custom_header("AppState")},
      {"(State<AppState>, u8, State<AppState>);", custom_header("AppState")},
      {"{ a: zelk::extract::State<app::AppState> }", custom_header("app::AppState")},
      {"{ a: State<Vec<u8>>, b: ::zelk::extract::State<Vec<u8>> }", custom_header("Vec<u8>")},
      // A field extracted via `State` pins its own declared type.
      {"{ #[from_request(via(State))] app: AppState, s: State<AppState> }",
       custom_header("AppState")},
      {"{ #[from_request(via(zelk::extract::State<X>))] app: AppState }",
       custom_header("AppState")},
      // Nothing pins a state type.
      {";", kGenericHeader},
      {"{ a: Option<State<AppState>>, b: &'static State<AppState> }", kGenericHeader},
      {"{ a: State, b: State<A, B>, c: State<'static>, d: (State<A>,), e: [State<A>; 1] }",
       kGenericHeader},
      {"{ #[from_request(via(Extension))] a: AppState, b: StateX<A> }", kGenericHeader},
      // A type the compiler refuses in a field pins nothing: it would be
      // refused again in the header.
      {"{ a: State<impl Clone>, b: State<_>, #[from_request(via(State))] c: Vec<_> }",
       kGenericHeader},
      {"{ a: State<impl Clone>, b: State<AppState> }", custom_header("AppState")},
      // A malformed attribute contributes nothing (and is reported by the writer).
      {"{ a: State<A>, #[from_request(via(State))] #[from_request(via(State))] b: B }",
       custom_header("A")},
  };
  for (const Case& c : cases) {
    const std::string src = std::string("#[derive(FromRequestParts)] struct P ") + c.body;
    auto e = expand_derive(src);
    // A row that should expand but fails lands in the other branch and still fails the test:
    // without a second `via` in its source, at() returns a text that matches no position.
    if (e.ok) {
      EXPECT_TRUE(e.errors.empty()) << src;
      EXPECT_TRUE(header_is(e, c.header)) << src;
    } else {
      // The malformed-attribute case: the state was still resolved first.
      EXPECT_TRUE(fails_with(e, "`via` specified more than once", at(src, "via", 1))) << src;
    }
  }
}

// Candidates are compared as written, so `AppState` and `app::AppState` differ even if they name
// one type. In the second body the via field offers its own type `B` against the `A` of its
// neighbour.
TEST(FromRequestState, DifferentCandidatesAreAmbiguous) {
  for (const char* body : {
           "{ a: State<AppState>, b: State<app::AppState> }",
           "{ a: State<A>, #[from_request(via(State))] b: B }",
           "(State<A>, State<B>, State<A>);",
       }) {
    const std::string src = std::string("#[derive(FromRequestParts)] struct P ") + body;
    auto e = expand_derive(src);
    // Ambiguity does not make the derive fail: `ok` stays true and the error travels beside a
    // generic implementation. Both asserts must precede the reads of `errors[0]`, which would be
    // out of range on an empty list.
    ASSERT_TRUE(e.ok) << src;
    EXPECT_TRUE(header_is(e, kGenericHeader)) << src;
    ASSERT_EQ(e.errors.size(), 1u) << src;
    EXPECT_EQ(e.errors[0].message, kAmbiguous);
    // The first `FromRequestParts` in the source is the one in the derive list, so the error
    // points at the derive and not at either field.
    EXPECT_EQ(e.errors[0].at, at(src, "FromRequestParts"));
  }
}

TEST(FromRequestState, AmbiguousStateWritesTheImplementationThenTheError) {
  const std::string src = "#[derive(FromRequest)] struct P { a: State<A>, b: State<B> }";
  auto e = expand_derive(src);
  EXPECT_TRUE(output_is(
      e, kAttrs +
             "impl<S> ::zelk::extract::FromRequest<S> for P where S: ::std::marker::Send + "
             "::std::marker::Sync, { type Rejection = ::zelk::response::Response; async fn "
             "from_request(mut req: ::zelk::http::Request<::zelk::body::Body>, state: &S,) -> "
             "::std::result::Result<Self, Self::Rejection> { ::std::unimplemented!() } } "
             "::core::compile_error! { \"" +
             kAmbiguous + "\" }"));
  ASSERT_EQ(e.errors.size(), 1u);
  EXPECT_EQ(e.errors[0].at, at(src, "FromRequest"));

  // Field attributes are not read then: the state error is the only one.
  const std::string bad =
      "#[derive(FromRequest)] struct P { a: State<A>, b: State<B>, #[from_request(bogus)] c: C }";
  auto e2 = expand_derive(bad);
  ASSERT_TRUE(e2.ok);
  ASSERT_EQ(e2.errors.size(), 1u);
  EXPECT_EQ(e2.errors[0].message, kAmbiguous);
  // The output of the first expansion is lexed again as the expected text, so the third field and
  // its `bogus` attribute must leave no trace in the code.
  EXPECT_TRUE(output_is(e2, e.code));

  // Under a container via the implementation is the at-once one, still generic.
  const std::string via =
      "#[derive(FromRequest)] #[from_request(via(State))] struct AppState { a: State<Other> }";
  // Two candidates meet here: `via(State)` on the container offers `AppState` itself and the field
  // offers `Other`. The marker `M` is still declared, before `S` in the parameter list and after
  // it in the trait arguments.
  auto e3 = expand_derive(via);
  ASSERT_TRUE(e3.ok);
  EXPECT_TRUE(header_is(e3, kAttrs +
                                "impl<M, S> ::zelk::extract::FromRequest<S, M> for AppState where "
                                "State<Self>: ::zelk::extract::FromRequest<S, M>, S: "
                                "::std::marker::Send + ::std::marker::Sync,"));
  ASSERT_EQ(e3.errors.size(), 1u);
  EXPECT_EQ(e3.errors[0].message, kAmbiguous);
}

// The fields `State<A>` and `State<B>` would be ambiguous on their own, so an empty error list
// shows that the explicit type settles the matter. References, paths with arguments and tuples are
// copied into the header as written.
TEST(FromRequestState, ExplicitStateWinsOverInference) {
  for (const char* ty : {"X", "&'static X", "app::Wrapper<X, u8>", "(A, B)"}) {
    const std::string src = std::string("#[derive(FromRequestParts)] #[from_request(state(") + ty +
                            "))]\nstruct P { a: State<A>, b: State<B> }";
    auto e = expand_derive(src);
    EXPECT_TRUE(e.errors.empty()) << src;
    EXPECT_TRUE(header_is(e, custom_header(ty))) << src;
  }
}

TEST(FromRequestState, ContainerViaStateNamesTheStructItself) {
  // With a field pinning the same type, still one candidate.
  auto e = expand_derive(
      "#[derive(FromRequestParts)] #[from_request(via(State))] struct AppState { inner: "
      "State<AppState> }");
  EXPECT_TRUE(e.errors.empty()) << e.code;
  // custom_header does not fit here: the implementation is for `AppState` instead of `P`, and its
  // `where` carries the bound on `State<Self>`.
  EXPECT_TRUE(header_is(e, kAttrs +
                               "impl<> ::zelk::extract::FromRequestParts<AppState> for AppState "
                               "where State<Self>: ::zelk::extract::FromRequestParts<AppState>,"));
}

TEST(FromRequestState, StateTypeKeepsItsSourceSpans) {
  auto e = expand_derive("#[derive(FromRequestParts)] struct P { a: State<app::AppState> }");
  ASSERT_TRUE(e.ok);
  // The two copies are the trait argument and the type of the `state` parameter. Both point back
  // at the field's type, so a compiler message about the state type lands where the user wrote it.
  EXPECT_EQ(spans_of(e, "AppState"), (std::vector<std::string>{"AppState", "AppState"}));
  EXPECT_EQ(spans_of(e, "app"), (std::vector<std::string>{"app", "app"}));
}

}  // namespace
}  // namespace zelk::from_request_test
