// The extractor driver: item kinds, the generics check, container attributes
// and the order in which their errors are reported.
#include <string>

#include "from_request_test_support.hpp"

namespace zelk::from_request_test {
namespace {

// One input the derive must refuse. `source` is both expanded and searched for `needle`, so a row
// holds no positions of its own and can be reformatted freely, as long as `nth` still picks the
// right occurrence.
struct ErrorCase {
  std::string source;
  std::string message;
  // The search covers the derive line too. That is how `FromRequest` stands for an error at the
  // call site: its first occurrence is the argument of `#[derive(...)]`.
  std::string needle;  // the source text the error spans
  // Counts from zero over the whole source. In `#[derive(FromRequest)] #[from_request(via)] struct
  // P;` the `)` with index 0 closes the derive argument list, so the one after `via` needs 1.
  int nth = 0;         // which occurrence of it
};

// Expands each row and checks message and place together. A right message on the wrong token still
// fails the row.
void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    auto e = expand_derive(c.source);
    // EXPECT lets the remaining rows run after a failure, and the streamed source tells which row
    // it was.
    EXPECT_TRUE(fails_with(e, c.message, at(c.source, c.needle, c.nth))) << c.source;
  }
}

// Stands before each generated implementation. The trailing space lets a header be appended
// directly.
const std::string kAttrs = "#[::zelk::async_trait] #[automatically_derived] ";

// The error spans the whole item, including attributes that stay on it such as `#[repr(C)]`, but
// not the derive line above it.
TEST(FromRequestDriver, OnlyStructsAndEnums) {
  expect_errors({
      {"#[derive(FromRequest)]\nunion U { a: u8, b: u16 }", "expected `struct` or `enum`",
       "union U { a: u8, b: u16 }"},
      {"#[derive(FromRequestParts)]\n#[repr(C)] union U { a: u8 }", "expected `struct` or `enum`",
       "#[repr(C)] union U { a: u8 }"},
  });
}

// The order is generics, then the attribute syntax, then the demand for `via`. A `where` clause
// counts as generics even without a parameter list, and is then the span. In the last row `via` is
// missing as well, but the stray `rejection` is the more specific complaint and wins. When `via`
// is missing there is no token to point at, so the error goes to the call site.
TEST(FromRequestDriver, EnumChecksInOrder) {
  const std::string generics = "`#[derive(FromRequest)]` on enums don't support generics";
  expect_errors({
      {"#[derive(FromRequest)] #[from_request(via(Json))] enum E<'a> { A(&'a u8) }", generics,
       "<'a>"},
      {"#[derive(FromRequest)] #[from_request(via(Json))] enum E<T, const N: usize> { A(T) }",
       generics, "<T, const N: usize>"},
      {"#[derive(FromRequestParts)] #[from_request(via(Json))] enum E<T> { A(T) }",
       "`#[derive(FromRequestParts)]` on enums don't support generics", "<T>"},
      {"#[derive(FromRequest)] #[from_request(via(Json))] enum E where u8: Copy { A }", generics,
       "where u8: Copy"},
      // Generics come before the attributes are read.
      {"#[derive(FromRequest)] #[from_request(bogus)] enum E<T> { A(T) }", generics, "<T>"},
      {"#[derive(FromRequest)] #[from_request(bogus)] enum E { A }",
       "expected one of: `via`, `rejection`, `state`", "bogus"},
      {"#[derive(FromRequest)] #[from_request(state(AppState))] enum E { A }",
       "missing `#[from_request(via(...))]`", "FromRequest"},
      {"#[derive(FromRequest)] enum E { A }", "missing `#[from_request(via(...))]`", "FromRequest"},
      {"#[derive(FromRequestParts)] #[from_request(state(S))] #[from_request(rejection(R))]\nenum "
       "E { A }",
       "cannot use `rejection` without `via`", "rejection"},
  });
}

// The first three rows carry two faults each, and the expected message shows which check ran
// first. Moving a check in the driver changes what these rows report even though the inputs are
// still refused. In the last row `rejection` alone is legal on a struct, but it does not stand in
// for the `via` that a generic struct needs.
TEST(FromRequestDriver, StructChecksInOrder) {
  expect_errors({
      // The generics check runs before the container attributes are read...
      {"#[derive(FromRequest)] #[from_request(bogus)] struct P<A, B>(A);",
       "#[derive(FromRequest)] only supports 0 or 1 generic type parameters", "<A, B>"},
      // ...which are read before the no-via generics check...
      {"#[derive(FromRequest)] #[from_request(bogus)] struct P<T>(T);",
       "expected one of: `via`, `rejection`, `state`", "bogus"},
      // ...which comes before the field attributes.
      {"#[derive(FromRequest)] struct P<T>(#[from_request(bogus)] T);",
       "#[derive(FromRequest)] only supports generics when used with #[from_request(via)]", "T"},
      {"#[derive(FromRequestParts)] #[from_request(rejection(R))] struct P<T>(T);",
       "#[derive(FromRequestParts)] only supports generics when used with #[from_request(via)]",
       "T"},
  });
}

// An enum with the same attribute is an error, because it can only be extracted through `via`. A
// struct can be built field by field, so here the setting has a meaning of its own.
TEST(FromRequestDriver, RejectionWithoutViaIsTheStructsRejectionType) {
  auto e = expand_derive(
      "#[derive(FromRequestParts)] #[from_request(rejection(MyRejection))] struct P { a: A }");
  // `MyRejection` is used twice: as the associated type, and in `map_err`, where the field's own
  // rejection is converted with `From` before `?` returns it.
  EXPECT_TRUE(output_is(
      e, kAttrs +
             "impl<S> ::zelk::extract::FromRequestParts<S> for P where S: ::std::marker::Send + "
             "::std::marker::Sync, { type Rejection = MyRejection; async fn "
             "from_request_parts(parts: &mut ::zelk::http::request::Parts, state: &S,) -> "
             "::std::result::Result<Self, Self::Rejection> { ::std::result::Result::Ok(Self { a: { "
             "::zelk::extract::FromRequestParts::from_request_parts(parts, "
             "::std::convert::identity(state),).await"
             ".map(::std::convert::identity).map_err(<MyRejection as "
             "::std::convert::From<_>>::from)? }, }) } }"));
}

// Covers the shapes a generic struct may have: no `where` clause, a single type parameter, and a
// tuple struct whose one field is exactly that parameter.
TEST(FromRequestDriver, GenericsCheck) {
  const std::string d = "#[derive(FromRequest)] ";
  // Rows about the shape need `via`, so that the shape is the one thing wrong with them. Without
  // it even an accepted shape such as `P<T>(T)` ends in an error, as the last two rows show.
  const std::string via = "#[derive(FromRequest)] #[from_request(via(Json))] ";
  // The field type is judged in two steps. `&'static T` and `(T,)` are not paths at all and get
  // the short message. `Vec<T>`, `inner::T`, `::T` and `U` are paths but not the bare parameter,
  // so they get the longer one. An empty `{}` still counts as named fields and is not reported as
  // a wrong field count. In the last row the span is the name `T` alone, without its bound and
  // default.
  expect_errors({
      {d + "struct A where u8: Copy { a: u8 }",
       "#[derive(FromRequest)] doesn't support structs with `where` clauses", "where u8: Copy"},
      // The where clause is reported before anything else about the generics.
      {via + "struct A<'a, T> where T: Copy { a: &'a T }",
       "#[derive(FromRequest)] doesn't support structs with `where` clauses", "where T: Copy"},
      {via + "struct P<T>(T) where T: Copy;",
       "#[derive(FromRequest)] doesn't support structs with `where` clauses", "where T: Copy"},
      {via + "struct P<A, B>(A);",
       "#[derive(FromRequest)] only supports 0 or 1 generic type parameters", "<A, B>"},
      {via + "struct P<'a>(&'a u8);",
       "#[derive(FromRequest)] doesn't support structs that are generic over lifetimes", "'a", 0},
      {via + "struct P<const N: usize>([u8; N]);",
       "#[derive(FromRequest)] doesn't support structs that have const generics", "const N: usize"},
      {via + "struct P<T> { t: T }",
       "#[derive(FromRequest)] doesn't support named fields for generic structs. Use a tuple "
       "struct instead",
       "{ t: T }"},
      {via + "struct P<T> {}",
       "#[derive(FromRequest)] doesn't support named fields for generic structs. Use a tuple "
       "struct instead",
       "{}"},
      {via + "struct P<T>(T, T);",
       "#[derive(FromRequest)] only supports generics on tuple structs that have exactly one field",
       "(T, T)"},
      {via + "struct P<T>();",
       "#[derive(FromRequest)] only supports generics on tuple structs that have exactly one field",
       "()"},
      {via + "struct P<T>(&'static T);", "Expected type path", "&'static T"},
      {via + "struct P<T>((T,));", "Expected type path", "(T,)"},
      {via + "struct P<T>(Vec<T>);",
       "#[derive(FromRequest)] only supports generics on tuple structs that have exactly one "
       "field of the generic type",
       "Vec<T>"},
      {via + "struct P<T>(inner::T);",
       "#[derive(FromRequest)] only supports generics on tuple structs that have exactly one "
       "field of the generic type",
       "inner::T"},
      {via + "struct P<T>(::T);",
       "#[derive(FromRequest)] only supports generics on tuple structs that have exactly one "
       "field of the generic type",
       "::T"},
      {via + "struct P<T>(U);",
       "#[derive(FromRequest)] only supports generics on tuple structs that have exactly one "
       "field of the generic type",
       "U"},
      {"#[derive(FromRequestParts)] struct P<T>(T);",
       "#[derive(FromRequestParts)] only supports generics when used with #[from_request(via)]",
       "T"},
      {"#[derive(FromRequestParts)] struct P<T: Clone = String>(T);",
       "#[derive(FromRequestParts)] only supports generics when used with #[from_request(via)]",
       "T"},
  });
}

TEST(FromRequestDriver, UnitStructWithATypeParameterPassesTheGenericsCheck) {
  // No generic type name: extracted field by field like any unit struct.
  auto e = expand_derive("#[derive(FromRequestParts)] struct P<T>;");
  // No `state` was given, so the implementation is generic over `S` with the Send and Sync bounds.
  EXPECT_TRUE(header_is(e, kAttrs + "impl<S> ::zelk::extract::FromRequestParts<S> for P where S: "
                                    "::std::marker::Send + ::std::marker::Sync,"));
}

// A repeated setting is reported at its second occurrence, whether both stand in one attribute or
// in two, hence index 1 in those rows. When one attribute repeats several settings, their order in
// the source does not matter: `state(T), rejection(B), via(W)` after a complete first attribute is
// reported for `via`. In the row with two commas the second comma stands where a setting is
// expected, so it gets the unknown-setting message.
TEST(FromRequestDriver, ContainerAttributeErrors) {
  const std::string d = "#[derive(FromRequest)] ";
  const std::string once = " specified more than once";
  expect_errors({
      {d + "#[from_request(foo)] struct P;", "expected one of: `via`, `rejection`, `state`", "foo"},
      {d + "#[from_request(via(A),, rejection(B))] struct P;",
       "expected one of: `via`, `rejection`, `state`", ",", 1},
      {d + "#[from_request(via(A), via(B))] struct P;", "`via`" + once, "via", 1},
      {d + "#[from_request(via(A))]\n#[from_request(via(B))] struct P;", "`via`" + once, "via", 1},
      // `via` merges first; the repeated `rejection` is reported.
      {d + "#[from_request(rejection(A))] #[from_request(via(B), rejection(C))] struct P;",
       "`rejection`" + once, "rejection", 1},
      // Of several repeats in one later attribute, the first in field order.
      {d + "#[from_request(state(S), rejection(A), via(V))]\n#[from_request(state(T), "
           "rejection(B), via(W))] struct P;",
       "`via`" + once, "via", 1},
      {d + "#[from_request(state(A))] #[from_request(state(B))] struct P;", "`state`" + once,
       "state", 1},
      {d + "#[from_request(state = AppState)] struct P;", "expected parentheses", "="},
      {d + "#[from_request(via)] struct P;", "unexpected end of input, expected parentheses", ")",
       1},
      {d + "#[from_request(via(A B))] struct P;", "unexpected token, expected `)`", "B"},
      {d + "#[from_request] struct P;",
       "expected attribute arguments in parentheses: #[from_request(...)]", "from_request"},
      {d + "#[from_request = \"x\"] struct P;", "expected parentheses: #[from_request(...)]", "="},
      // The first bad attribute is the one reported.
      {d + "#[from_request(one)] #[from_request(two)] struct P;",
       "expected one of: `via`, `rejection`, `state`", "one"},
  });
}

// Separators between settings are optional, a trailing comma is accepted, an empty attribute adds
// nothing, and brackets or braces do as well as parentheses. The four spellings must therefore
// give one and the same header.
TEST(FromRequestDriver, ContainerSettingsMayBeSpreadAndUnseparated) {
  // Each setting leaves its mark here. `state` replaces the parameter `S`, which empties `impl<>`.
  // `via` adds the bound on `Json<Self>`, and `rejection` asks that `R` can be made from the
  // rejection of that extractor.
  const std::string expected =
      kAttrs +
      "impl<> ::zelk::extract::FromRequestParts<AppState> for P where Json<Self>: "
      "::zelk::extract::FromRequestParts<AppState>, R: ::std::convert::From<<Json<Self> as "
      "::zelk::extract::FromRequestParts<AppState>>::Rejection>,";
  for (const char* attrs : {
           "#[from_request(via(Json), rejection(R), state(AppState))]",
           "#[from_request(via(Json) rejection(R) state(AppState),)]",
           "#[from_request(state(AppState))] #[from_request()] #[from_request(rejection(R), "
           "via(Json))]",
           "#[from_request(via(Json))] #[from_request[rejection(R)]] "
           "#[from_request{state(AppState)}]",
       }) {
    const std::string src = std::string("#[derive(FromRequestParts)] ") + attrs + " struct P;";
    auto e = expand_derive(src);
    EXPECT_TRUE(header_is(e, expected)) << src;
  }
  // Attributes of other paths are not ours.
  auto e = expand_derive(
      "#[derive(FromRequestParts)] #[other::from_request(x)] #[::from_request(y)] "
      "#[from_request::a(z)] struct P;");
  // Had one of these attributes been read, its content `x`, `y` or `z` would have been refused as
  // an unknown setting. The plain header shows that they were passed over.
  EXPECT_TRUE(header_is(e, kAttrs + "impl<S> ::zelk::extract::FromRequestParts<S> for P where S: "
                                    "::std::marker::Send + ::std::marker::Sync,"));
}

// `#[allow(deprecated)]` stands before the implementation exactly where it
// names a deprecated item or field: the struct or enum, or the fields of a
// struct built field by field. The rest of the output is that of the same
// item without `#[deprecated]`.
TEST(FromRequestDriver, DeprecatedItemsAreAllowedWhereTheImplementationNamesThem) {
  // Each source is expanded twice, with and without the attribute, so no expected output has to be
  // written out.
  struct Case {
    const char* source;  // `@` marks where `#[deprecated]` goes
    bool allowed;
  };
  // With `via` the value is extracted as a whole and the implementation names the type but none of
  // its fields or variants. That is why a mark on a field counts in `struct S { a: A, @ b: B }`
  // but not once `via(Json)` is added.
  const Case cases[] = {
      {"#[derive(FromRequestParts)] @ struct S { a: A }", true},
      {"#[derive(FromRequest)] struct S { a: A, @ b: B }", true},
      {"#[derive(FromRequest)] struct S(A, @ B);", true},
      {"#[derive(FromRequest)] @ struct S;", true},
      {"#[derive(FromRequest)] #[from_request(via(Json))] @ struct S { a: A }", true},
      {"#[derive(FromRequest)] #[from_request(via(Json))] struct S { @ a: A }", false},
      {"#[derive(FromRequest)] #[from_request(via(Json))] @ struct S<T>(T);", true},
      {"#[derive(FromRequestParts)] #[from_request(via(Extension))] @ enum E { A }", true},
      {"#[derive(FromRequestParts)] #[from_request(via(Extension))] enum E { @ A, B(@ u8) }",
       false},
      // The state error still follows the implementation.
      {"#[derive(FromRequest)] @ struct S { a: State<A>, b: State<B> }", true},
  };
  const std::string allow = "#[allow(deprecated)]";
  for (const Case& c : cases) {
    std::string plain = c.source;
    std::string marked = c.source;
    // A source may hold several marks, as the enum row with `@ A, B(@ u8)` does, so both loops run
    // until none is left.
    for (std::size_t at; (at = plain.find('@')) != std::string::npos;) plain.erase(at, 1);
    // This ends because the inserted text contains no `@`.
    for (std::size_t at; (at = marked.find('@')) != std::string::npos;) {
      marked.replace(at, 1, "#[deprecated = \"x\"]");
    }
    const Expanded without = expand_derive(plain);
    const Expanded with = expand_derive(marked);
    // Holds for the last row too: its state error comes in addition to the implementation and does
    // not replace it.
    EXPECT_TRUE(with.ok) << marked;
    // The inserted attributes shift the positions in the source, so the errors are compared by
    // number.
    EXPECT_EQ(with.errors.size(), without.errors.size()) << marked;
    // The attribute is lexed and printed like the generated code, so that its spacing agrees with
    // it. Where it is not allowed the prefix is empty and the two outputs must be identical.
    EXPECT_EQ(with.code, (c.allowed ? to_string(lex_text(allow)) + " " : "") + without.code)
        << marked;
  }
}

}  // namespace
}  // namespace zelk::from_request_test
