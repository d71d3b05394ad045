// #[derive(FromRef)]: whole outputs, the spans they carry, and every error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.hpp"

namespace zelk {
namespace {

using testing::canon;
using testing::Diagnostic;
using testing::expand_derive;

// Struct sources are derived through `expand_derive` and compared with implementations spelled out
// by `impl`, one for each field that gets one, in field order. The body is `cloned(...)` for a
// field held by value and plain `state.name` for a reference. Errors come in two kinds that the
// tests keep apart: one about the struct fails the derive and is its whole output, while one in a
// field's attribute replaces that field's implementation and leaves `ok` true. The span tests
// check where rustc would point for a token of the output.
std::string impl(std::string_view state, std::string_view ty, std::string_view body) {
  return "impl ::zelk::extract::FromRef<" + std::string(state) + "> for " + std::string(ty) +
         " { fn from_ref(state: &" + std::string(state) + ") -> Self { " + std::string(body) +
         " } }";
}

// The body that clones a field: called as a function, needing no import.
std::string cloned(std::string_view member) {
  // The member is a field name or a tuple index: `cloned("0")` gives
  // `::std::clone::Clone::clone(&state.0)`. With the full path, an inherent method named `clone`
  // on the field's type is not picked up instead.
  return "::std::clone::Clone::clone(&state." + std::string(member) + ")";
}

// An empty `expected` means a derive that succeeds and writes nothing, as for a unit struct or
// when the sole field is skipped.
struct Case {
  const char* name;
  const char* source;
  std::string expected;
};

TEST(FromRef, WholeOutputs) {
  // A skipped tuple field still counts in the numbering: with index 2 skipped, `Inner` is read as
  // `state.3`. Parentheses around a reference make it a value to clone, so `(&'static str)` gets
  // the clone body and `&'static str` does not. Two fields of one type give two implementations
  // that conflict in Rust, and reporting that is left to the compiler. In `Selfish<Self>` only the
  // whole identifier `Self` is replaced.
  const Case cases[] = {
      {"named fields, a reference and a skipped field",
       "#[derive(FromRef)] struct AppState { pool: DatabasePool, name: &'static str, "
       "#[from_ref(skip)] inner: InnerState }",
       impl("AppState", "DatabasePool", cloned("pool")) +
           impl("AppState", "&'static str", "state.name")},
      // A cloned `&'static Config` would be a `Config` where `Config: Clone`.
      {"tuple fields are cloned, references handed out as in named fields",
       "#[derive(FromRef)] struct AppState(DatabasePool, &'static str, #[from_ref(skip)] u8, "
       "pub Inner, &'static Config);",
       impl("AppState", "DatabasePool", cloned("0")) + impl("AppState", "&'static str", "state.1") +
           impl("AppState", "Inner", cloned("3")) + impl("AppState", "&'static Config", "state.4")},
      {"only the outermost form counts as a reference",
       "#[derive(FromRef)] struct S { a: &mut A, b: (&'static str), c: Option<&'static B>, d: &'a "
       "[u8] }",
       impl("S", "&mut A", "state.a") + impl("S", "(&'static str)", cloned("b")) +
           impl("S", "Option<&'static B>", cloned("c")) + impl("S", "&'a [u8]", "state.d")},
      {"two fields of one type give two implementations",
       "#[derive(FromRef)] struct S { a: Db, b: Db }",
       impl("S", "Db", cloned("a")) + impl("S", "Db", cloned("b"))},
      {"paths and generic types as written",
       "#[derive(FromRef)] pub(crate) struct S { pub x: ::std::sync::Arc<dyn Store + Send>, "
       "r#type: r#Kind }",
       impl("S", "::std::sync::Arc<dyn Store + Send>", cloned("x")) +
           impl("S", "r#Kind", cloned("r#type"))},
      {"a where clause without parameters is ignored",
       "#[derive(FromRef)] struct S where u8: Copy { a: A }", impl("S", "A", cloned("a"))},
      {"empty angle brackets are no generics", "#[derive(FromRef)] struct S<> { a: A }",
       impl("S", "A", cloned("a"))},
      {"other attributes are not looked at",
       "#[derive(Clone, FromRef)] #[serde(whatever)] struct S { #[serde(skip)] #[doc = \"x\"] "
       "a: A }",
       impl("S", "A", cloned("a"))},
      {"a deprecated struct allows it in every implementation",
       "#[derive(FromRef)] #[deprecated(note = \"x\")] struct S { a: A, b: &'static B }",
       "#[allow(deprecated)]" + impl("S", "A", cloned("a")) + "#[allow(deprecated)]" +
           impl("S", "&'static B", "state.b")},
      {"a deprecated field allows it in its own implementation",
       "#[derive(FromRef)] struct S(#[deprecated] A, B, #[doc = \"d\"] #[deprecated = \"x\"] C);",
       "#[allow(deprecated)]" + impl("S", "A", cloned("0")) + impl("S", "B", cloned("1")) +
           "#[allow(deprecated)]" + impl("S", "C", cloned("2"))},
      {"a deprecation of someone else's is not ours",
       "#[derive(FromRef)] struct S { #[serde::deprecated] #[r#deprecated] a: A }",
       impl("S", "A", cloned("a"))},
      // The compiler reports the field type once, where the struct declares it.
      {"types the compiler refuses in fields get no implementation",
       "#[derive(FromRef)] struct S { h: impl Fn(), b: Box<dyn Fn(impl X)>, p: _, v: Vec<_>, "
       "a: A }",
       impl("S", "A", cloned("a"))},
      {"`impl` and `_` inside braces, type macros and lifetimes are no such types",
       "#[derive(FromRef)] struct S { a: [u8; { impl X for Y {} 1 }], m: m!(impl _), "
       "r: &'_ str, i: Impl }",
       impl("S", "[u8; { impl X for Y {} 1 }]", cloned("a")) +
           impl("S", "m!(impl _)", cloned("m")) + impl("S", "&'_ str", "state.r") +
           impl("S", "Impl", cloned("i"))},
      {"`Self` in a field type is the struct, also where it is the self type",
       "#[derive(FromRef)] struct Node { next: Option<Box<Self>>, all: Vec<(Self, [Self; 2])>, "
       "r: &'static Self, p: <Self as Tr>::Out, f: fn(Self) -> Self, t: (Self,) }",
       impl("Node", "Option<Box<Node>>", cloned("next")) +
           impl("Node", "Vec<(Node, [Node; 2])>", cloned("all")) +
           impl("Node", "&'static Node", "state.r") +
           impl("Node", "<Node as Tr>::Out", cloned("p")) +
           impl("Node", "fn(Node) -> Node", cloned("f")) + impl("Node", "(Node,)", cloned("t"))},
      {"`Self` of a raw-named struct, and in a tuple struct",
       "#[derive(FromRef)] struct r#Node(Box<Self>, SelfRef, Selfish<Self>);",
       impl("r#Node", "Box<r#Node>", cloned("0")) + impl("r#Node", "SelfRef", cloned("1")) +
           impl("r#Node", "Selfish<r#Node>", cloned("2"))},
      {"a skip given twice in one attribute",
       "#[derive(FromRef)] struct S { #[from_ref(skip, skip)] a: A }", ""},
      {"unit struct", "#[derive(FromRef)] struct S;", ""},
      {"no named fields", "#[derive(FromRef)] struct S {}", ""},
      {"no tuple fields", "#[derive(FromRef)] struct S();", ""},
  };
  for (const auto& c : cases) {
    auto e = expand_derive(c.source);
    EXPECT_TRUE(e.ok) << c.name;
    // The message is read only when there is one, since `errors[0]` does not exist in the expected
    // case.
    EXPECT_TRUE(e.errors.empty()) << c.name << ": "
                                  << (e.errors.empty() ? "" : e.errors[0].message);
    // Comparing the whole text also catches an implementation written for a field that should have
    // none.
    EXPECT_EQ(e.code, canon(c.expected)) << c.name;
  }
}

// Template tokens carry the first token of the field type; the state's name,
// the field's name and its type keep their own spans.
TEST(FromRef, SpansOfANamedField) {
  // The field is a reference, so the body is the short `state.pool` without a clone. The type's
  // first token is `&`, the span to look for on template tokens.
  auto e = expand_derive("#[derive(FromRef)]\nstruct St { pool: &'a Db }");
  ASSERT_TRUE(e.ok);
  // A lifetime is two tokens, `'` and `a`, and `->` is two as well. Closing delimiters are not
  // listed. `St` appears twice, as the trait's argument and as the parameter's type, both times at
  // the struct's name.
  const std::vector<std::string> expected = {
      "impl@&", ":@&",     ":@&",       "zelk@&", ":@&",      ":@&",  "extract@&",
      ":@&",    ":@&",     "FromRef@&", "<@&",    "St@St",    ">@&",  "for@&",
      "&@&",    "'@'",     "a@a",       "Db@Db",  "{@&",      "fn@&", "from_ref@&",
      "(@&",    "state@&", ":@&",       "&@&",    "St@St",    "-@&",  ">@&",
      "Self@&", "{@&",     "state@&",   ".@&",    "pool@pool"};
  EXPECT_EQ(e.token_spans(), expected);
}

// The index literal of a tuple field carries the field's first token.
TEST(FromRef, SpansOfTupleFieldIndexes) {
  // The three fields start with a visibility, an attribute and the type itself, so the field's
  // first token differs from the type's in the first two.
  auto e = expand_derive("#[derive(FromRef)] struct St(pub A, #[doc = \"d\"] B, C);");
  ASSERT_TRUE(e.ok);
  std::vector<std::string> literals;
  for (const std::string& t : e.token_spans()) {
    // An index is the only token in this output that starts with a digit.
    if (!t.empty() && t[0] >= '0' && t[0] <= '9') literals.push_back(t);
  }
  // The text is the field's position from 0, and the span is where the field begins: `0@pub` is
  // field 0, which starts at `pub`.
  EXPECT_EQ(literals, (std::vector<std::string>{"0@pub", "1@#", "2@C"}));
  // The clone around the literal is template text at the type's span.
  auto spans = e.token_spans();
  auto it = std::find(spans.begin(), spans.end(), "0@pub");
  ASSERT_NE(it, spans.end());
  // Five tokens before the literal are read below, and an iterator before the start of the vector
  // would be undefined behaviour.
  ASSERT_GE(it - spans.begin(), 5);
  // These tokens are at `A`, the type, while the literal after them is at `pub`. The two spans
  // meet in the middle of one expression, `&state.0`.
  EXPECT_EQ(std::vector<std::string>(it - 5, it),
            (std::vector<std::string>{"clone@A", "(@A", "&@A", "state@A", ".@A"}));
}

// A `Self` written for the struct keeps its own span: an error about the
// type points at what the user wrote.
TEST(FromRef, SelfReplacedByTheStructNameKeepsItsSpan) {
  // `Self` is replaced because the type moves into an implementation for another type, where
  // `Self` would mean that type and no longer the struct.
  auto e = expand_derive("#[derive(FromRef)] struct Node { next: Option<Box<Self>> }");
  ASSERT_TRUE(e.ok) << e.code;
  std::vector<std::string> names;
  for (const std::string& t : e.token_spans()) {
    // The filter goes by output text, so it finds the replaced token, which prints as `Node` but
    // has the span of `Self`. The `Self` in the return type of `from_ref` is not picked up.
    if (t.rfind("Node@", 0) == 0) names.push_back(t);
  }
  // `FromRef<Node>`, the self type, `state: &Node`.
  EXPECT_EQ(names, (std::vector<std::string>{"Node@Node", "Node@Self", "Node@Node"}));
}

// Lifetimes, types and constants are refused alike, whether or not a field uses them in a
// reference.
TEST(FromRef, GenericsFailTheWholeDerive) {
  // The range runs from `<` to just past `>`: `<T>` at column 9 gives `2:9-2:12`. The last case
  // shows that a `where` clause adds nothing to it.
  const std::pair<const char*, const char*> cases[] = {
      {"#[derive(FromRef)]\nstruct S<T> { a: T }", "2:9-2:12"},
      {"#[derive(FromRef)]\nstruct S<'a> { a: &'a str }", "2:9-2:13"},
      {"#[derive(FromRef)]\nstruct S<'a, T: Clone, const N: usize>(&'a [T; N]);", "2:9-2:39"},
      {"#[derive(FromRef)]\nstruct S<T>\nwhere\n    T: Clone,\n{\n    a: T,\n}", "2:9-2:12"},
  };
  for (const auto& [source, at] : cases) {
    auto e = expand_derive(source);
    EXPECT_FALSE(e.ok) << source;
    EXPECT_EQ(e.errors.size(), 1u) << source;
    // The size check above does not stop the test, so this skips the reads of `errors[0]` and lets
    // the remaining sources run.
    if (e.errors.empty()) continue;
    EXPECT_EQ(e.errors[0].message, "`#[derive(FromRef)]` doesn't support generics") << source;
    EXPECT_EQ(e.errors[0].at, at) << source;
    // Nothing but the error.
    EXPECT_EQ(
        e.code,
        canon("::core::compile_error! { \"`#[derive(FromRef)]` doesn't support generics\" }"));
  }
}

// `#[from_ref(...)]` on the struct would do nothing: one error at the
// attribute, whatever its arguments, and no implementation.
TEST(FromRef, AttributeOnTheStructFailsTheWholeDerive) {
  // In the third case two attributes on the struct and one on a field are wrong. Only the first is
  // reported, at `2:1-2:17`, and `bar` on the field is not reached. An attribute before it is
  // passed over, so after `#[doc = "d"] ` the range starts at column 14.
  const std::pair<const char*, const char*> cases[] = {
      {"#[derive(FromRef)]\n#[from_ref(skip)]\nstruct S { a: A }", "2:1-2:18"},
      {"#[derive(FromRef)]\n#[doc = \"d\"] #[from_ref]\nstruct S(A);", "2:14-2:25"},
      {"#[derive(FromRef)]\n#[from_ref(foo)] #[from_ref(skip)]\nstruct S { #[from_ref(bar)] a: A }",
       "2:1-2:17"},
  };
  for (const auto& [source, at] : cases) {
    auto e = expand_derive(source);
    EXPECT_FALSE(e.ok) << source;
    ASSERT_EQ(e.errors.size(), 1u) << source;
    EXPECT_EQ(e.errors[0].message, "`#[from_ref(...)]` goes on fields") << source;
    EXPECT_EQ(e.errors[0].at, at) << source;
    EXPECT_EQ(e.code, canon("::core::compile_error! { \"`#[from_ref(...)]` goes on fields\" }"));
  }
  // Generics are reported first.
  auto e = expand_derive("#[derive(FromRef)] #[from_ref(skip)] struct S<T> { a: T }");
  // This source has both mistakes, and the count of one shows that the attribute is not reported
  // in addition.
  ASSERT_EQ(e.errors.size(), 1u);
  EXPECT_EQ(e.errors[0].message, "`#[derive(FromRef)]` doesn't support generics");
}

// A field's attribute error is that field's whole output; the other fields
// are still written and the derive succeeds.
TEST(FromRef, FieldAttributeErrorsStayWithTheirField) {
  // `attrs` is put in front of the field `a` in a struct of three fields, and the other two stay
  // the same in each case.
  struct ErrorCase {
    const char* attrs;
    const char* message;
    const char* at;  // on line 3
  };
  // The attribute starts at column 5, after four spaces, so its first argument is at column 16 and
  // `foo` gives `3:16-3:19`. Repeating `skip` in a second attribute is an error, at that second
  // `skip`, although `#[from_ref(skip, skip)]` is accepted among the whole outputs. Empty
  // parentheses are accepted too: in `#[from_ref()] #[from_ref(,)]` the error is at the comma of
  // the second attribute.
  const ErrorCase cases[] = {
      {"#[from_ref(foo)]", "expected `skip`", "3:16-3:19"},
      {"#[from_ref(skip)] #[from_ref(skip)]", "`skip` specified more than once", "3:34-3:38"},
      {"#[from_ref]", "expected attribute arguments in parentheses: #[from_ref(...)]", "3:7-3:15"},
      {"#[from_ref = \"x\"]", "expected parentheses: #[from_ref(...)]", "3:16-3:17"},
      {"#[from_ref(skip foo)]", "expected `skip`", "3:21-3:24"},
      {"#[from_ref(skip = true)]", "expected `skip`", "3:21-3:22"},
      {"#[from_ref()] #[from_ref(,)]", "expected `skip`", "3:30-3:31"},
  };
  for (const auto& c : cases) {
    std::string source = "#[derive(FromRef)]\nstruct S {\n    " + std::string(c.attrs) +
                         " a: A,\n    b: B,\n    #[from_ref(bar)] c: C,\n}";
    auto e = expand_derive(source);
    // The derive counts as successful although it reports errors, because they are part of its
    // ordinary output.
    EXPECT_TRUE(e.ok) << c.attrs;
    ASSERT_EQ(e.errors.size(), 2u) << c.attrs;
    EXPECT_EQ(e.errors[0].message, c.message) << c.attrs;
    EXPECT_EQ(e.errors[0].at, c.at) << c.attrs;
    // The error on `c` has to appear whatever went wrong on `a`, which shows that reading goes on
    // after a bad field.
    EXPECT_EQ(e.errors[1].message, "expected `skip`");
    EXPECT_EQ(e.errors[1].at, "5:16-5:19");
    // The errors stand where the implementations of `a` and `c` would be, with the one for `b`
    // between them, so field order is kept.
    EXPECT_EQ(e.code,
              canon("::core::compile_error! { \"" + std::string(c.message) + "\" }" +
                    impl("S", "B", cloned("b")) + "::core::compile_error! { \"expected `skip`\" }"))
        << c.attrs;
  }
}

}  // namespace
}  // namespace zelk
