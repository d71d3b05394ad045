// Robustness of the whole derive path: mutated, huge and deeply nested
// inputs must give a clean answer (an expansion or compile errors, every
// output token well formed) quickly, without crashing or overflowing the stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../fuzz/abi_records.hpp"
#include "../fuzz/checks.hpp"
#include "growth.hpp"
#include "large_stack.hpp"
#include "lexer/lexer.hpp"
#include "lib/c_abi.h"
#include "lib/frame.hpp"
#include "tokens/punctuation.hpp"
#include "tokens/token.hpp"
#include "zelk-expand/token_text.hpp"

namespace zelk {
namespace {

// The derives that the mutation tests run on each input. kAll further down holds the same four as
// an initializer_list, in another order, for the growth tests.
constexpr Macro kDerives[] = {Macro::FromRequest, Macro::FromRequestParts, Macro::TypedPath,
                              Macro::FromRef};
// The call site span given to expand_with and zelk_expand. lex_or_die numbers its tokens from 100
// up, so a token lexed there never shares this value.
constexpr Span kCallSite = 1;

// Indexes kMacros by the enum's value, so the table must stay in the order of the enum. Only the
// data pointer is returned and later streamed as a C string, so each name must end in a NUL.
const char* name_of(Macro m) {
  return kMacros[static_cast<std::size_t>(m)].name.data();
}

// A lexing error is recorded as a test failure but does not stop anything: the caller still gets
// the buffer as lex left it and carries on with it.
TokenBuffer lex_or_die(std::string_view source) {
  TokenBuffer buf;
  // A token's span is its start offset plus 100, and the end offset is ignored: a token that
  // begins at byte 7 gets span 107.
  Status s = lex(
      source, [](std::uint32_t begin, std::uint32_t) { return begin + 100; }, buf);
  // The excerpt is cut to 200 bytes because some callers lex sources of several megabytes.
  EXPECT_TRUE(s.ok()) << source.substr(0, 200);
  return buf;
}

// ---------------------------------------------------------------------------
// Output checks (shared with the fuzz targets).

using fuzz::malformation;
using fuzz::only_compile_errors;

// Runs one derive and checks the shape of the answer; returns the expansion.
Expansion check_derive(Macro m, std::shared_ptr<const TokenBuffer> input,
                       const std::function<std::string()>& describe) {
  // describe is a callback because a failure message is streamed only when a check fails. The text
  // of a large input is thus never built for an answer that passes.
  Expansion x = expand_with(m, *input, kCallSite);
  // malformation returns an empty string for a well-formed stream and otherwise says what is
  // wrong, so comparing with "" puts the reason in the test log.
  const std::string bad = malformation(x.tokens);
  EXPECT_EQ(bad, "") << name_of(m) << " on " << describe();
  // A failed derive still returns tokens, and they must be nothing but compile errors. A
  // successful one gets only the shape check above; whether success was expected is up to the
  // caller.
  if (!x.ok) {
    EXPECT_TRUE(only_compile_errors(x.tokens))
        << name_of(m) << " on " << describe() << "\n=> " << to_string(x.tokens).substr(0, 500);
  }
  return x;
}

// ---------------------------------------------------------------------------
// Mutable token trees.

struct Node {
  // Decides which of the other fields count when flatten writes the node back: delim and kids for
  // a group, spacing and the first byte of text for a punct, raw and text for an identifier, text
  // alone for a literal.
  TokenKind kind = TokenKind::Ident;
  Delimiter delim = Delimiter::Parenthesis;
  Spacing spacing = Spacing::Alone;
  bool raw = false;
  std::string text;
  // Held by value, so copying a node copies its whole subtree and erasing it drops the subtree.
  // Pointers to this vector go stale once the list that holds the node shifts or reallocates.
  std::vector<Node> kids;
};

// Turns the flat token range [begin, end) into a tree. A group token comes directly before its
// contents and has no closing token: for `(a, b)` at index 0 the contents are tokens 1 to 3 and
// end is 4. Recursion follows the nesting depth, so this suits the shallow corpus and not the deep
// inputs.
std::vector<Node> to_nodes(const TokenBuffer& b, std::uint32_t begin, std::uint32_t end) {
  std::vector<Node> out;
  for (std::uint32_t i = begin; i < end;) {
    const Token& t = b.tokens[i];
    Node n;
    n.kind = t.kind;
    n.delim = t.delim;
    n.spacing = t.spacing;
    n.raw = t.raw != 0;
    // The text is copied, so the nodes do not depend on the buffer they were read from.
    n.text = std::string(b.text_of(t));
    if (t.kind == TokenKind::Group) n.kids = to_nodes(b, i + 1, t.end);
    out.push_back(std::move(n));
    // end is the index after the token and all it contains, so this one step skips a group's
    // contents, which the recursive call has already taken.
    i = t.end;
  }
  return out;
}

// The reverse of to_nodes. span is taken by reference so that the numbering runs on through the
// recursion, and a group uses two numbers: starting at 100, `(a)` gets 100 for the opening, 101
// for `a` and 102 for the closing.
void flatten(const std::vector<Node>& nodes, TokenBuffer& out, Span& span) {
  for (const Node& n : nodes) {
    switch (n.kind) {
      case TokenKind::Ident:
        out.push_ident(n.text, n.raw, span++);
        break;
      case TokenKind::Punct:
        out.push_punct(n.text[0], n.spacing, span++);
        break;
      case TokenKind::Literal:
        out.push_literal(n.text, span++);
        break;
      case TokenKind::Group: {
        // The index returned here must be handed to close_group after the kids are written,
        // because the group covers what was pushed between the two calls.
        std::uint32_t g = out.open_group(n.delim, span++);
        flatten(n.kids, out, span);
        out.close_group(g, span++);
        break;
      }
    }
  }
}

// Every sibling list of the forest, the top level first.
void collect_lists(std::vector<Node>& nodes, std::vector<std::vector<Node>*>& out) {
  // The top level is pushed even when it is empty, so the result always has an entry to pick from.
  // Lists of empty groups count too: `a (b ())` gives three. The pointers lead into the forest and
  // hold only until its structure changes.
  out.push_back(&nodes);
  for (Node& n : nodes) {
    if (n.kind == TokenKind::Group) collect_lists(n.kids, out);
  }
}

// Builds a node without kids. spacing matters only for a punct and raw only for an identifier,
// hence the defaults.
Node leaf(TokenKind kind, std::string text, Spacing spacing = Spacing::Alone, bool raw = false) {
  Node n;
  n.kind = kind;
  n.text = std::move(text);
  n.spacing = spacing;
  n.raw = raw;
  return n;
}

// Words the derives and the parser react to.
const std::vector<std::string>& words() {
  // Built on the first call and shared from then on. The entries that begin with `r#` are not
  // stored in a node that way: random_leaf strips the prefix and sets the raw flag.
  static const std::vector<std::string> w = {
      "struct",       "enum",     "union",      "where",  "pub",    "crate",  "self",      "Self",
      "super",        "fn",       "impl",       "for",    "dyn",    "mut",    "const",     "static",
      "async",        "unsafe",   "extern",     "type",   "as",     "in",     "ref",       "let",
      "match",        "_",        "true",       "false",  "via",    "skip",   "rejection", "state",
      "from_request", "from_ref", "typed_path", "doc",    "Option", "Result", "State",     "Vec",
      "u8",           "T",        "a",          "String", "Box",    "Fn",     "FnMut",     "Sized",
      "macro_rules",  "default",  "auto",       "try",    "yield",  "gen",    "box",       "raw",
      "r#a",          "r#type",   "ü",          "_x"};
  return w;
}

// Literals a token stream may carry (some the lexer may not know: skipped).
std::vector<Node> literal_pool() {
  std::vector<Node> out;
  for (const char* src : {"\"\"",
                          "\"/\"",
                          "\"/:a\"",
                          "\"/*b\"",
                          "\"/:a/:a\"",
                          "\"/:\"",
                          "\"/users/:id/*rest\"",
                          "\"x\\\"y\"",
                          "r#\"/r\"#",
                          "b\"x\"",
                          "'c'",
                          "1",
                          "1u8",
                          "1.0",
                          "0x1F",
                          "\"\\u{1F600}\"",
                          "c\"x\"",
                          "\"a{b}\"",
                          "\"/\\n\"",
                          "br\"/\"",
                          "\"/:id\"suffix",
                          "1e10",
                          "'\\''",
                          "\"é/:ü\""}) {
    // Each spelling is lexed on its own into a fresh buffer; the spans are all 0 because only the
    // text is kept.
    TokenBuffer b;
    Status s = lex(
        src, [](std::uint32_t, std::uint32_t) { return Span{0}; }, b);
    // A spelling that fails to lex, splits into several tokens or is not a literal is dropped
    // without a message, so each pool entry can stand as one literal token in a mutant. At least
    // one must remain, since Mutator indexes the pool without testing for empty.
    if (s.ok() && b.size() == 1 && b.tokens[0].kind == TokenKind::Literal) {
      out.push_back(leaf(TokenKind::Literal, std::string(b.text_of(0))));
    }
  }
  return out;
}

// Applies random edits to a forest of nodes. One random stream serves the object's whole life, so
// a mutant depends on the seed and on every draw made before it: adding a word, a literal or an
// edit case changes the mutants that follow.
class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : rng_(seed), literals_(literal_pool()) {}

  // mt19937's sequence is fixed by the standard (distributions are not), so
  // the mutants are the same with every compiler and library.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng_() % n); }

  // Picks an identifier, a punct, a literal or an empty group with equal chance. An empty group
  // can gain contents later, when another edit inserts or moves something into it.
  Node random_leaf() {
    switch (below(4)) {
      case 0: {
        const std::string& w = words()[below(words().size())];
        // push_ident takes the raw mark as a separate flag, so `r#type` becomes the text `type`
        // with raw set.
        if (w.rfind("r#", 0) == 0) return leaf(TokenKind::Ident, w.substr(2), Spacing::Alone, true);
        return leaf(TokenKind::Ident, w);
      }
      case 1: {
        const char c = kPunctChars[below(kPunctChars.size())];
        // The spacing is drawn without regard to what will follow, so a mutant can hold a joint
        // punct in front of an identifier, a group or the end of its list.
        return leaf(TokenKind::Punct, std::string(1, c),
                    below(2) ? Spacing::Joint : Spacing::Alone);
      }
      case 2:
        return literals_[below(literals_.size())];
      default: {
        Node g;
        g.kind = TokenKind::Group;
        // The cast relies on the enumerators of Delimiter having the values 0 to 3.
        g.delim = static_cast<Delimiter>(below(4));
        return g;
      }
    }
  }

  // Makes one edit in one sibling list. Lists are drawn with equal chance whatever their length,
  // so a small attribute argument is hit as often as the top level. An edit that does not fit,
  // such as a deletion from an empty list, leaves the forest unchanged.
  void mutate(std::vector<Node>& forest) {
    std::vector<std::vector<Node>*> lists;
    collect_lists(forest, lists);
    std::vector<Node>& list = *lists[below(lists.size())];
    // For an empty list below returns 0, which is not a valid index. The cases that read list[i]
    // therefore test for empty first, or loop zero times.
    const std::size_t i = below(list.size());
    switch (below(11)) {
      case 0:  // delete
        if (!list.empty()) list.erase(list.begin() + i);
        break;
      case 1:  // duplicate
        // The copy is made before the insertion, so it does not depend on an element that the same
        // insertion may shift or reallocate.
        if (!list.empty()) list.insert(list.begin() + i, Node(list[i]));
        break;
      case 2:  // swap siblings
        // The second draw may give i again, which leaves the list as it was.
        if (!list.empty()) std::swap(list[i], list[below(list.size())]);
        break;
      case 3:  // insert
      {
        // The extra 1 allows insertion after the last element, and makes 0 a valid position in an
        // empty list.
        const std::size_t at = below(list.size() + 1);
        list.insert(list.begin() + at, random_leaf());
      } break;
      case 4:  // move a tree somewhere else
        if (!list.empty()) {
          Node moved = std::move(list[i]);
          list.erase(list.begin() + i);
          // The erase shifted the later siblings, so pointers to their kids, collected earlier,
          // may now lead to another node's list or past the end. They are gathered again after the
          // tree has left the forest, which also rules out inserting it into itself.
          lists.clear();
          collect_lists(forest, lists);
          std::vector<Node>& to = *lists[below(lists.size())];
          to.insert(to.begin() + below(to.size() + 1), std::move(moved));
        }
        break;
      case 5:  // identifier to keyword or helper word
        // Searches from i and wraps round for the first identifier: with four siblings and i = 3
        // the order is 3, 0, 1, 2. A list without one stays as it is.
        for (std::size_t k = 0; k < list.size(); ++k) {
          Node& n = list[(i + k) % list.size()];
          if (n.kind == TokenKind::Ident) {
            // random_leaf gives an identifier about one time in four, so the draw is repeated
            // until one comes. The whole node is replaced, raw flag included.
            Node w = random_leaf();
            while (w.kind != TokenKind::Ident) w = random_leaf();
            n = w;
            break;
          }
        }
        break;
      case 6: {  // nest a run of siblings into a new group
        Node g;
        g.kind = TokenKind::Group;
        g.delim = static_cast<Delimiter>(below(4));
        // j lies between i and the list's size, both included: with 5 siblings and i = 2 it is 2,
        // 3, 4 or 5. An empty run is allowed and puts an empty group at i, which works for an
        // empty list as well.
        const std::size_t j = i + below(list.size() - i + 1);
        g.kids.assign(list.begin() + i, list.begin() + j);
        // Only elements from i onwards go, so i is still a valid place to insert the group that
        // takes over their copies.
        list.erase(list.begin() + i, list.begin() + j);
        list.insert(list.begin() + i, std::move(g));
        break;
      }
      case 7:  // unnest a group
        if (!list.empty() && list[i].kind == TokenKind::Group) {
          // The kids must be moved out first, because erasing the group destroys the node that
          // owns them.
          std::vector<Node> kids = std::move(list[i].kids);
          list.erase(list.begin() + i);
          list.insert(list.begin() + i, kids.begin(), kids.end());
        }
        break;
      case 8:  // other delimiter, invisible ones too
        if (!list.empty() && list[i].kind == TokenKind::Group) {
          list[i].delim = static_cast<Delimiter>(below(4));
        }
        break;
      case 9:  // other spacing
        if (!list.empty() && list[i].kind == TokenKind::Punct) {
          list[i].spacing = list[i].spacing == Spacing::Joint ? Spacing::Alone : Spacing::Joint;
        }
        break;
      default:  // other literal
        // The same wrapping search as for identifiers, and the pool entry is copied in, so the
        // pool keeps its own.
        for (std::size_t k = 0; k < list.size(); ++k) {
          Node& n = list[(i + k) % list.size()];
          if (n.kind == TokenKind::Literal) {
            n = literals_[below(literals_.size())];
            break;
          }
        }
        break;
    }
  }

 private:
  std::mt19937 rng_;
  // Filled once by the constructor; edits take copies out of it and never change it.
  std::vector<Node> literals_;
};

// Valid inputs of the four derives (without their `#[derive]`), exercising
// the helper attributes, generics, where clauses and many type forms.
const std::vector<std::string>& corpus() {
  // The mutation tests give each text to all four derives, so a derive also meets helper
  // attributes meant for another. Each text must lex, which CorpusIsValidRustTokens checks.
  static const std::vector<std::string> c = {
      "struct AppState { pool: DatabasePool, name: &'static str, #[from_ref(skip)] n: u8 }",
      "struct AppState(DatabasePool, &'static str, #[from_ref(skip)] u8, pub Arc<Mutex<Vec<u8>>>);",
      "pub(crate) struct S { pub x: ::std::sync::Arc<dyn Store + Send>, y: [u8; 4], z: (A, B,), "
      "w: fn(u8) -> u8, v: <T as Trait>::Assoc, u: impl Fn(&str) -> bool, t: *const u8, "
      "s: &'a mut [T], r: Box<dyn for<'b> Fn(&'b u8) + 'static>, q: !, p: _, o: (), "
      "m: m!(x), l: Option<Result<A, B>> }",
      "#[from_ref(whatever)] struct S { #[serde(skip)] #[doc = \"x\"] a: A, #[from_ref(skip)] b: B "
      "}",
      "struct S<'a, T: Clone + ?Sized = String, const N: usize = 3> where T: Copy, for<'b> &'b T: "
      "Into<u8>, [T; N]: Sized { a: &'a [T; N] }",
      "#[from_request(via(Json), rejection(MyRejection))] struct P { a: A, b: B }",
      "#[from_request(via(Json))] struct Payload<T>(T);",
      "#[from_request(rejection(crate::err::MyRejection<u8>))]\nstruct P { "
      "#[from_request(via(Json))] "
      "body: Payload, #[from_request(via(Query))] q: Option<Q>, r: Result<State<S>, E> }",
      "#[from_request(state(AppState))] struct P { a: State<A>, b: Extension<B> }",
      "struct P(#[from_request(via(A))] X, pub B);",
      "#[from_request(via(State))] struct AppState { inner: Arc<Inner> }",
      "#[from_request(via(Extension), rejection(MyRejection))] struct P;",
      "#[from_request(via(Json))]\nenum Payload { A, B(u8), C { c: u8 } }",
      "#[from_request(via(Json), rejection(R), state(AppState))] pub enum E { #[doc = \"a\"] A = 1 "
      "}",
      "#[from_request(via(State))] enum AppState { A }",
      "#[typed_path(\"/users/:id\")] struct UserPath { id: u32 }",
      "#[typed_path(\"/users/:id\", rejection(MyRejection))] struct UserPath { id: u32 }",
      "#[typed_path(\"/users/:id/posts/*post_id\")] pub struct P(u32, String);",
      "#[typed_path(\"/health\")] struct Health;",
      "#[typed_path(\"/\", rejection(::errors::Wrapped<E>))] struct Root;",
      "#[typed_path(\"/:a/x/:b\")] struct P(u8, u8);",
      "#[doc = r\"/// doc\"] #[typed_path(r#\"/r/:id\"#)] struct R { id: Option<u8> }",
      "#[derive_helper::x] #[unsafe(no_mangle)] #[cfg_attr(feature = \"x\", from_ref(skip))] "
      "pub(in crate::a) union U { a: u8 }",
      "struct S { a: ::zelk::extract::State<crate::AppState>, b: <Vec<u8> as IntoIterator>::Item, "
      "c: [[[u8; 1]; { 2 }]; N], d: &&&&T, e: ((((T)))) }",
  };
  return c;
}

// ---------------------------------------------------------------------------
// Deep and huge inputs.

constexpr int kDeep = 100000;

// Reserving the full length first avoids repeated reallocation when the result runs to megabytes.
// A count of 0 gives an empty string.
std::string repeat(std::string_view piece, int n) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Each derive of `derives` on `large` and on `small`, the same input kGrowth
// times smaller (in count, length or depth): the answers checked, and the
// work growing linearly from the one to the other.
void run_each(std::initializer_list<Macro> derives, const std::shared_ptr<const TokenBuffer>& small,
              const std::shared_ptr<const TokenBuffer>& large, const std::string& what) {
  for (Macro m : derives) {
    // Wraps one run as a closure that grows_linearly can call. It refers to `input`, one of this
    // function's two shared pointers, which outlive the call; m is copied.
    const auto on = [&](const std::shared_ptr<const TokenBuffer>& input) {
      return [&, m] { check_derive(m, input, [&] { return what; }); };
    };
    // check_derive's result is dropped inside the closures, so an expansion and a clean compile
    // error are equally acceptable here. What counts is the shape of the answer and how the work
    // grows.
    EXPECT_TRUE(zelk::testing::grows_linearly(on(small), on(large)))
        << name_of(m) << " on " << what;
  }
}

// Lexing happens here, before run_each hands its closures to grows_linearly, so the comparison
// covers the derive and its checks and not the lexer.
std::shared_ptr<const TokenBuffer> lexed(std::string_view source) {
  return std::make_shared<const TokenBuffer>(lex_or_die(source));
}

// The same for the sources `make(size / kGrowth)` and `make(size)`.
void run_each(std::initializer_list<Macro> derives, int size,
              const std::function<std::string(int)>& make, const std::string& what) {
  // make must produce input whose size is proportional to its argument. Otherwise the two inputs
  // do not differ by kGrowth and the comparison means nothing.
  run_each(derives, lexed(make(size / zelk::testing::kGrowth)), lexed(make(size)), what);
}

constexpr std::initializer_list<Macro> kAll = {Macro::FromRequest, Macro::FromRequestParts,
                                               Macro::TypedPath, Macro::FromRef};

void run_all(int size, const std::function<std::string(int)>& make, const std::string& what) {
  run_each(kAll, size, make, what);
}

// Places where a type goes; `@` is the type.
const char* const kTypeHoles[] = {
    "struct S { a: @ }",
    "struct S(pub @);",
    "#[typed_path(\"/:a\")] struct S { a: @ }",
    "#[typed_path(\"/\", rejection(@))] struct S;",
    "#[from_request(via(Json))] struct S(@);",
    "#[from_request(via(State))] struct S { a: @ }",
    "#[from_request(rejection(@))] struct S { a: A }",
    "#[from_request(state(@))] struct S { a: State<@> }",
    "#[from_request(via(Json))] enum E { A(@) }",
    "struct S<T = @> where @: Copy { a: T }",
    "struct S { a: fn(@) -> @ }",
};

// Replaces every `@`, so a hole with two of them gets the type twice: `fn(@) -> @` filled with
// `u8` becomes `fn(u8) -> u8`. The inserted text is not scanned again.
std::string fill(std::string_view hole, std::string_view type) {
  std::string out;
  for (char c : hole) {
    if (c == '@') {
      out += type;
    } else {
      out += c;
    }
  }
  return out;
}

// The nested types, `n` levels each.
std::vector<std::pair<const char*, std::string>> nested_types(int n) {
  // The order does not depend on n, so entry t of a small and of a large result is the same
  // construct at two depths. For n = 2 the first is `Vec<Vec<u8>>` and the qualified path is `<<T
  // as A>::B as A>::B`. The macro call at the end has nothing inside its innermost parentheses.
  return {
      {"Vec<Vec<...>>", repeat("Vec<", n) + "u8" + repeat(">", n)},
      {"&&&&T", repeat("&", n) + "T"},
      {"&mut &mut T", repeat("&'a mut ", n) + "T"},
      {"(((T)))", repeat("(", n) + "T" + repeat(")", n)},
      {"((T,),)", repeat("(", n) + "T" + repeat(",)", n)},
      {"[[[T; 1]; 1]; 1]", repeat("[", n) + "T" + repeat("; 1]", n)},
      {"[[[T]]]", repeat("[", n) + "T" + repeat("]", n)},
      {"*const *const T", repeat("*const ", n) + "T"},
      {"fn() -> fn() -> T", repeat("fn() -> ", n) + "T"},
      {"Box<dyn Fn(Box<dyn Fn(...)>)>", repeat("Box<dyn Fn(", n) + "T" + repeat(")>", n)},
      {"<<T as A>::B as A>::B", repeat("<", n) + "T" + repeat(" as A>::B", n)},
      {"a::b::c::...", repeat("a::", n) + "T"},
      {"[u8; {{{0}}}]", "[u8; " + repeat("{", n) + "0" + repeat("}", n) + "]"},
      {"S<{{{0}}}>", "S<" + repeat("{", n) + "0" + repeat("}", n) + ">"},
      {"m!((((...))))", "m!" + repeat("(", n) + repeat(")", n)},
  };
}

// Deep nesting fails cleanly. The parser's limit is sized for optimised
// frames, so these run on a large stack to test the limit in sanitizer builds.
TEST(Robustness, DeeplyNestedTypes) {
  // The same generator at two depths: small[t] and types[t] are paired by index below.
  const auto small = nested_types(kDeep / zelk::testing::kGrowth);
  const auto types = nested_types(kDeep);
  // Each type in every third place, so that every place sees many types and
  // the test stays quick under the sanitizers.
  constexpr std::size_t kHoles = std::size(kTypeHoles);
  zelk::testing::run_with_large_stack([&] {
    for (std::size_t t = 0; t < std::size(types); ++t) {
      // Type 0 goes to holes 0, 3, 6 and 9, type 1 to 1, 4, 7 and 10, type 2 to 2, 5 and 8, and
      // then the pattern repeats. With 15 types, each of the 11 holes sees five.
      for (std::size_t h = t % 3; h < kHoles; h += 3) {
        run_each(kAll, lexed(fill(kTypeHoles[h], small[t].second)),
                 lexed(fill(kTypeHoles[h], types[t].second)),
                 std::string(types[t].first) + " in " + kTypeHoles[h]);
      }
    }
  });
}

// 2,048 levels of every construct, as deep as rustc compiles with a raised
// recursion limit, expand in every place a type goes (fewer in builds with
// large frames, see kAcceptedDepth).
TEST(Robustness, NestedTypesAtRustcsDepthExpand) {
  const auto small = nested_types(zelk::testing::kAcceptedDepth / zelk::testing::kGrowth);
  const auto types = nested_types(zelk::testing::kAcceptedDepth);
  zelk::testing::run_with_large_stack([&] {
    for (std::size_t t = 0; t < std::size(types); ++t) {
      const std::string name = types[t].first;
      const std::string& type = types[t].second;
      // Success is demanded only for this plain field. The holes further down go through run_each,
      // which accepts compile errors too.
      const std::string field = fill("struct S { a: @ }", type);
      // A plain field needs no helper attribute for these two derives, so a failure here points at
      // the type and not at the struct around it.
      for (Macro m : {Macro::FromRequestParts, Macro::FromRef}) {
        Expansion x = check_derive(m, std::make_shared<const TokenBuffer>(lex_or_die(field)),
                                   [&] { return name; });
        EXPECT_TRUE(x.ok) << name_of(m) << " on " << name << ": "
                          << to_string(x.tokens).substr(0, 300);
      }
      for (const char* hole : kTypeHoles) {
        run_each(kAll, lexed(fill(hole, small[t].second)), lexed(fill(hole, type)),
                 name + " in " + hole);
      }
    }
  });
}

TEST(Robustness, DeeplyNestedGroupsInAttributes) {
  zelk::testing::run_with_large_stack([&] {
    // Here `@` stands for the whole nest of groups, outer delimiters included, so a hole like
    // `from_ref@` gets its argument list from it. With parentheses and n = 2 the first one reads
    // `#[from_ref(())] struct S { a: A }`.
    const char* const holes[] = {
        "#[from_ref@] struct S { a: A }",
        "struct S { #[from_ref@] a: A }",
        "#[doc@] struct S { #[serde@] a: A }",
        "#[doc = @] struct S { a: A }",
        "#[from_request(via@)] struct S(A);",
        "#[from_request(via(Json), rejection@)] struct S(A);",
        "#[from_request@] enum E { A }",
        "#[from_request(via(Json))] enum E { #[from_request@] A }",
        "struct S { #[from_request(via@)] a: A }",
        "#[typed_path@] struct S;",
        "#[typed_path(\"/\", rejection@)] struct S;",
        "#[typed_path(\"/:a\", @)] struct S { a: u8 }",
        "#[cfg_attr(x, from_ref@)] struct S { a: A }",
    };
    for (const std::string_view delims : {"()", "[]", "{}"}) {
      for (const char* hole : holes) {
        run_all(
            kDeep,
            [&](int n) {
              // First all opening halves, then all closing ones: `[]` with n = 3 gives `[[[]]]`.
              return fill(hole, repeat(delims.substr(0, 1), n) + repeat(delims.substr(1), n));
            },
            std::string(delims.substr(0, 1)) + " in " + hole);
      }
    }
  });
}

// A copy of `source` with its one `HOLE` identifier replaced by `inner`
// inside `depth` nested invisible groups. Iterative: the test itself must not
// recurse that deep either.
std::shared_ptr<const TokenBuffer> with_invisible_groups(std::string_view source,
                                                         std::string_view inner, int depth) {
  const TokenBuffer from = lex_or_die(source);
  const TokenBuffer filling = lex_or_die(inner);
  auto out = std::make_shared<TokenBuffer>();
  // A stack that stands in for recursion. The old end tells when a group of the source is
  // finished, while the new index is what close_group needs; they differ because the inserted
  // groups shift every later token.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> open;  // old end, new group index
  // Runs one step past the last token, so that groups reaching to the end of the source are closed
  // as well.
  for (std::uint32_t i = 0; i <= from.size(); ++i) {
    // Several groups can end at the same index, the innermost on top: in `{ (a) }` the brace and
    // the parenthesis both end at 3, and the parenthesis is closed first.
    while (!open.empty() && open.back().first == i) {
      out->close_group(open.back().second, 0);
      open.pop_back();
    }
    if (i == from.size()) break;
    const Token& t = from.tokens[i];
    switch (t.kind) {
      case TokenKind::Group:
        open.emplace_back(t.end, out->open_group(t.delim, t.span));
        break;
      case TokenKind::Punct:
        out->push_punct(from.text_of(t)[0], t.spacing, t.span);
        break;
      case TokenKind::Literal:
        out->push_literal(from.text_of(t), t.span);
        break;
      case TokenKind::Ident:
        if (from.text_of(t) != "HOLE") {
          out->push_ident(from.text_of(t), t.raw != 0, t.span);
          break;
        }
        std::vector<std::uint32_t> invisible;
        // Opens all groups in a row, outermost first. They are kept on the heap so that depth
        // costs no stack.
        for (int d = 0; d < depth; ++d) invisible.push_back(out->open_group(Delimiter::None, 0));
        // An empty filling adds no tokens, and the innermost group is then simply empty.
        out->append(filling);
        // Groups must nest, so the last one opened is closed first.
        for (auto g = invisible.rbegin(); g != invisible.rend(); ++g) out->close_group(*g, 0);
        break;
    }
  }
  // The hand-built stream has to pass the same check as the outputs, so that a later failure
  // points at the derive and not at this builder.
  EXPECT_EQ(malformation(*out), "") << source;
  return out;
}

// Invisible groups come only from macro fragments, so the lexer never makes
// them: build them by hand, around types, attribute arguments and the item.
TEST(Robustness, DeeplyNestedInvisibleGroups) {
  zelk::testing::run_with_large_stack([&] {
    // Each pair is a source and the tokens that take the place of HOLE. The pair with an empty
    // filling puts bare invisible groups between an attribute and the item; the last two wrap the
    // whole item.
    const std::pair<const char*, const char*> cases[] = {
        {"struct S { a: HOLE }", "u8"},
        {"#[typed_path(\"/:a\")] struct S { a: Vec<HOLE> }", "u8"},
        {"#[from_request(via(Json))] HOLE struct S(A);", ""},
        {"#[from_ref(HOLE)] struct S { a: A }", "skip"},
        {"#[from_request(via(HOLE))] struct S(A);", "Json"},
        {"#[from_request(rejection(HOLE))] struct S { a: A }", "R"},
        {"#[typed_path(HOLE)] struct S;", "\"/\""},
        {"HOLE", "struct S { a: A }"},
        {"HOLE", "#[typed_path(\"/\")] struct S;"},
    };
    for (const auto& [source, inner] : cases) {
      run_each(kAll, with_invisible_groups(source, inner, kDeep / zelk::testing::kGrowth),
               with_invisible_groups(source, inner, kDeep), std::string(source) + " with " + inner);
    }
  });
}

// `n` pieces `piece(i)`, for i from 0.
std::string each_of(int n, const std::function<std::string(const std::string& i)>& piece) {
  // The index is passed as decimal text, so that pieces can build distinct names: with n = 2 and
  // the field piece below the result is `f0: u8, f1: u8, `.
  std::string out;
  for (int i = 0; i < n; ++i) out += piece(std::to_string(i));
  return out;
}

TEST(Robustness, ManyFieldsAttributesAndVariants) {
  // named and captures both number their names from f0, so the path `/:f0/:f1` matches a struct
  // with the fields f0 and f1 one to one.
  const auto named = [](int n) { return each_of(n, [](auto& i) { return "f" + i + ": u8, "; }); };
  const auto unnamed = [](int n) { return repeat("u8, ", n); };
  const auto captures = [](int n) { return each_of(n, [](auto& i) { return "/:f" + i; }); };
  using Make = std::function<std::string(int)>;
  const struct {
    // An initializer_list does not own its elements. These arrays live as long as `cases` because
    // the entries are brace-initialised in place; a list copied out must not be used after that.
    std::initializer_list<Macro> derives;
    Make make;
    const char* what;
  } cases[] = {
      // Every derive expands a large named struct (the extractors to
      // millions of tokens); the other shapes go to the derives that treat
      // them apart.
      {kAll, [&](int n) { return "struct S { " + named(n) + "}"; }, "named fields"},
      {{Macro::TypedPath, Macro::FromRef},
       [&](int n) { return "struct S(" + unnamed(n) + ");"; },
       "tuple fields"},
      {{Macro::TypedPath},
       [&](int n) { return "#[typed_path(\"" + captures(n) + "\")] struct S { " + named(n) + "}"; },
       "captures and fields"},
      {{Macro::TypedPath},
       [&](int n) {
         return "#[typed_path(\"" + captures(n) + "\")] struct S(" + unnamed(n) + ");";
       },
       "captures and tuple fields"},
      // Capitalised captures may name constants, so each gets a binding of
      // its own, a fresh name.
      {{Macro::TypedPath},
       [&](int n) {
         return "#[typed_path(\"" + each_of(n, [](auto& i) { return "/:F" + i; }) +
                "\")] struct S { " + each_of(n, [](auto& i) { return "F" + i + ": u8, "; }) + "}";
       },
       "capitalised captures and fields"},
      {{Macro::FromRequest, Macro::FromRequestParts},
       [&](int n) {
         return "#[from_request(via(Json))] enum E { " +
                each_of(n, [](auto& i) { return "V" + i + ", "; }) + "}";
       },
       "variants"},
      // Each field proposes another state type: ambiguous after the second.
      {{Macro::FromRequest, Macro::FromRequestParts},
       [&](int n) {
         // For n = 2 the struct has `f0: State<S0>` and `f1: State<S1>`, so no two fields agree on
         // the state.
         return "struct S { " +
                each_of(n, [](auto& i) { return "f" + i + ": State<S" + i + ">, "; }) + "}";
       },
       "distinct state types"},
  };
  // At full size each case has kDeep pieces, which is 100,000 fields, captures or variants.
  for (const auto& c : cases) run_each(c.derives, kDeep, c.make, c.what);

  const char* const attrs[] = {"#[doc = \"x\"]", "#[from_ref(skip)]", "#[from_request(via(X))]",
                               "#[typed_path(\"/\")]", "#[from_request(rejection(R))]"};
  for (const char* a : attrs) {
    // Every attribute is repeated in both positions for all four derives, including positions
    // where it may not belong. Duplicates and misplaced helpers must then give a clean answer in
    // linear work too.
    run_all(
        kDeep, [&](int n) { return repeat(a, n) + " struct S { a: A }"; },
        std::string(a) + " on the struct");
    run_all(
        kDeep, [&](int n) { return "struct S { " + repeat(a, n) + " a: A }"; },
        std::string(a) + " on a field");
  }
}

TEST(Robustness, TenMegabyteLiterals) {
  constexpr int kBig = 10 * 1000 * 1000;
  using Make = std::function<std::string(int)>;
  const std::pair<const char*, Make> paths[] = {
      {"plain", [](int n) { return "/:a/" + std::string(n, 'a'); }},
      {"escapes", [](int n) { return "/:a/" + repeat("\\u{1F600}", n / 9); }},
      {"braces", [](int n) { return "/:a/" + std::string(n, '{'); }},
      {"slashes", [](int n) { return "/:a" + std::string(n, '/'); }},
  };
  for (const auto& named : paths) {
    const Make& path = named.second;  // clang 14 cannot capture a structured binding
    const std::string what = std::string("a path, ") + named.first;
    run_each(
        {Macro::TypedPath}, kBig,
        [&](int n) { return "#[typed_path(\"" + path(n) + "\")] struct S;"; }, what);
    // The same paths with a field that matches the capture `a`, which the unit struct above does
    // not have.
    run_each(
        {Macro::TypedPath}, kBig,
        [&](int n) { return "#[typed_path(\"" + path(n) + "\")] struct S { a: u8 }"; }, what);
  }
  run_all(
      kBig,
      [](int n) { return "#[typed_path(r\"/:a/" + std::string(n, 'a') + "\")] struct S(u8);"; },
      "a raw path");
  // Millions of captures: the unit and the mismatched tuple struct stop at
  // their checks. (A matching struct would legitimately expand to ~100
  // million tokens.)
  run_each(
      {Macro::TypedPath}, kBig,
      [](int n) { return "#[typed_path(\"" + repeat("/:a", n / 3) + "\")] struct S;"; },
      "captures");
  // A piece is three bytes long, so at full size the path holds 3,333,333 wildcards against a
  // tuple struct with two fields.
  run_each(
      {Macro::TypedPath}, kBig,
      [](int n) { return "#[typed_path(\"" + repeat("/*a", n / 3) + "\")] struct S(u8, u8);"; },
      "wildcards");
  run_all(
      kBig, [](int n) { return "#[doc = \"" + std::string(n, 'a') + "\"] struct S { a: A }"; },
      "a doc attribute");
  // The length sits in a single identifier token instead of a literal.
  run_all(
      kBig, [](int n) { return "#[from_request(via(" + std::string(n, 'a') + "))] struct S(A);"; },
      "an identifier in via");
}

// Fixed seeds and counts make every run the same; ZELK_ROBUSTNESS_SEED and
// ZELK_ROBUSTNESS_SCALE (a multiplier of the counts) run a longer hunt locally.
std::uint32_t fuzz_seed(std::uint32_t fixed) {
  // The variable is combined by XOR with each test's own constant, so one setting still gives the
  // tests different streams: a value of 1 turns 0x5eed into 0x5eec. Base 0 accepts decimal and 0x
  // forms; text that is no number reads as 0 and changes nothing.
  const char* env = std::getenv("ZELK_ROBUSTNESS_SEED");
  return env ? fixed ^ static_cast<std::uint32_t>(std::strtoul(env, nullptr, 0)) : fixed;
}
int fuzz_count(int fixed) {
  // A scale of 10 turns 800 mutants into 8,000. A value that reads as 0 leaves no mutants, and the
  // closing lower bounds of the tests then fail. The product must fit an int.
  const char* env = std::getenv("ZELK_ROBUSTNESS_SCALE");
  return env ? fixed * std::atoi(env) : fixed;
}

// Checks only that the texts lex into well-formed tokens, not that a derive accepts them. If this
// fails, the mutation tests start from a bad base.
TEST(Robustness, CorpusIsValidRustTokens) {
  for (const std::string& src : corpus()) {
    TokenBuffer b = lex_or_die(src);
    EXPECT_EQ(malformation(b), "") << src;
  }
}

// Sized to stay well under ten seconds with the sanitizers.
TEST(Robustness, MutatedInputsGiveCleanAnswers) {
  // The count applies to each corpus text, and each mutant then goes through four derives.
  const int kMutantsPerSeed = fuzz_count(800);
  Mutator mut(fuzz_seed(0x5eed));
  std::size_t ok_count = 0;
  std::size_t total = 0;
  for (const std::string& src : corpus()) {
    const TokenBuffer base = lex_or_die(src);
    const std::vector<Node> base_nodes = to_nodes(base, 0, base.size());
    for (int k = 0; k < kMutantsPerSeed; ++k) {
      // Each mutant starts from a fresh deep copy, so edits add up within its one to four rounds
      // but not from one mutant to the next.
      std::vector<Node> nodes = base_nodes;
      const std::size_t rounds = 1 + mut.below(4);
      for (std::size_t r = 0; r < rounds; ++r) mut.mutate(nodes);
      auto input = std::make_shared<TokenBuffer>();
      // flatten advances this, so every token and every closing delimiter of a mutant has a span
      // of its own.
      Span span = 100;
      flatten(nodes, *input, span);
      // Edits move and replace whole tokens, so the stream must still be well formed. The test
      // stops if it is not, since a derive's answer to a malformed input would prove nothing.
      ASSERT_EQ(malformation(*input), "");
      const auto describe = [&] { return to_string(*input); };
      for (Macro m : kDerives) {
        ok_count += check_derive(m, input, describe).ok ? 1 : 0;
        ++total;
      }
    }
  }
  // The mutants must not all be rejected at the first token: some still
  // expand, and many fail inside the derives.
  EXPECT_GT(ok_count, total / 50);
  // Equality would mean that no derive rejected any mutant, and the error path would have gone
  // untested.
  EXPECT_LT(ok_count, total);
}

// Source text mutated byte by byte: the lexer must reject or accept every
// text cleanly, and whatever it accepts goes through the derives.
TEST(Robustness, MutatedSourceTextLexesCleanly) {
  // Bytes that start or end literals, comments and groups, plus invalid UTF-8.
  static const std::string_view kPieces[] = {"\"",   "'",        "r#",
                                             "r#\"", "\"#",      "b'",
                                             "br\"", "c\"",      "/*",
                                             "*/",   "//",       "///",
                                             "//!",  "\\",       "\\u{",
                                             "}",    "{",        "(",
                                             ")",    "[",        "]",
                                             "#",    "!",        "0x",
                                             "1e",   ".",        "_",
                                             "\n",   "\r",       "\t",
                                             " ",    "\0",       "\xff",
                                             "\xc3", "\xe2\x80", "\xf0\x9f\x98\x80",
                                             "é",    "\u00a0",   "\xef\xbb\xbf",
                                             "'a",   "'\\",      "::",
                                             "->",   "=>",       "..=",
                                             "$",    "@",        "~",
                                             "?"};
  std::mt19937 rng(fuzz_seed(0xb17e));
  // Has no guard for 0, so every caller must pass at least 1; positions use the text's size plus
  // one for that reason.
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::size_t lexed = 0;
  std::size_t total = 0;
  for (const std::string& src : corpus()) {
    for (int k = 0, n = fuzz_count(300); k < n; ++k) {
      std::string text = src;
      const std::size_t rounds = 1 + below(3);
      for (std::size_t r = 0; r < rounds; ++r) {
        // May equal the text's size, which all three edits accept: insert and replace then append,
        // and erase removes nothing.
        const std::size_t at = below(text.size() + 1);
        switch (below(3)) {
          case 0:
            text.insert(at, kPieces[below(std::size(kPieces))]);
            break;
          case 1:
            // Removes one to four bytes, fewer at the end of the text. It works on bytes and not
            // characters, so it can cut a multi-byte character in half or take one quote of a
            // pair.
            text.erase(at, 1 + below(4));
            break;
          default: {
            const std::string_view piece = kPieces[below(std::size(kPieces))];
            // Overwrites as many bytes as the piece is long, so the length stays the same except
            // near the end, where the text grows.
            text.replace(at, piece.size(), piece);
            break;
          }
        }
      }
      ++total;
      auto buf = std::make_shared<TokenBuffer>();
      // The span callback doubles as a range check: a range that is reversed or runs past the text
      // yields ~0u instead of its start. For a rejected text, the loop below then fails on an
      // error placed at such a range.
      Status st = lex(
          text,
          [&](std::uint32_t b, std::uint32_t e) { return b <= e && e <= text.size() ? b : ~0u; },
          *buf);
      if (!st.ok()) {
        // A rejection without a message would leave the user with no explanation, so there must be
        // at least one, and none may be empty.
        EXPECT_FALSE(st.error().messages().empty()) << text;
        for (const ErrorMessage& m : st.error().messages()) {
          EXPECT_NE(m.start, ~0u) << text;
          EXPECT_FALSE(m.message.empty()) << text;
        }
        // After a failure the buffer may hold part of the tokens, so it is not passed on.
        continue;
      }
      ++lexed;
      ASSERT_EQ(malformation(*buf), "") << text;
      for (Macro m : kDerives) check_derive(m, buf, [&] { return text; });
    }
  }
  // Both outcomes occur often.
  EXPECT_GT(lexed, total / 10);
  // At least a tenth of the texts must be rejected, as the line above asks that more than a tenth
  // be accepted: of 1,000 texts, between 101 and 899 may lex.
  EXPECT_LT(lexed, total - total / 10);
}

// ---------------------------------------------------------------------------
// The C ABI on corrupted records: a compile error or an expansion, with
// well-formed records coming back, never a crash.

TEST(Robustness, CorruptedAbiRecordsGiveCleanAnswers) {
  std::mt19937 rng(fuzz_seed(0xab1));
  const auto below = [&](std::uint32_t n) {
    return n == 0 ? 0u : static_cast<std::uint32_t>(rng() % n);
  };
  // Values at the edges of byte, signed and unsigned 32-bit ranges, mixed with small ones that are
  // plausible as kinds, offsets or lengths.
  const std::uint32_t interesting[] = {0, 1,   2,           3,           4,          5,
                                       7, 255, 0x7fffffffu, 0xfffffffeu, 0xffffffffu};
  std::size_t ok_count = 0;
  for (const std::string& src : corpus()) {
    const TokenBuffer base = lex_or_die(src);
    for (int k = 0, n = fuzz_count(100); k < n; ++k) {
      // Records refer to their text by offset and length, so the matching text is copied along
      // with them. Both are fresh for each mutant.
      std::vector<zelk_token> records = fuzz::to_records(base);
      std::string text = base.text.str();
      const std::uint32_t rounds = 1 + below(3);
      // Truncation can remove every record, and there is then nothing left to pick, so the rounds
      // end early.
      for (std::uint32_t r = 0; r < rounds && !records.empty(); ++r) {
        zelk_token& t = records[below(static_cast<std::uint32_t>(records.size()))];
        // Half of the values are edge values, the others lie between 0 and the record count plus
        // one: with 10 records, 0 to 11. Those look like real indices, yet may point just past the
        // end.
        const std::uint32_t value = below(2)
                                        ? interesting[below(std::size(interesting))]
                                        : below(static_cast<std::uint32_t>(records.size() + 2));
        switch (below(9)) {
          case 0:
            // The byte fields keep only the low eight bits of the value: 0xffffffff is stored as
            // 255 and 0xfffffffe as 254.
            t.kind = static_cast<std::uint8_t>(value);
            break;
          case 1:
            t.delim = static_cast<std::uint8_t>(value);
            break;
          case 2:
            t.spacing = static_cast<std::uint8_t>(value);
            break;
          case 3:
            t.raw = static_cast<std::uint8_t>(value);
            break;
          case 4:
            // Offset and length are full 32-bit fields, so their sum can wrap: an offset of
            // 0xffffffff and a length of 2 add up to 1 in 32 bits.
            t.text_offset = value;
            break;
          case 5:
            t.text_length = value;
            break;
          case 6:
            // Can make a token end before itself, at itself or beyond the last record.
            t.end = value;
            break;
          case 7:
            // The new size is always smaller, so at least one record is lost from the tail, and a
            // group may be left whose end lies past the last record. The reference t may be stale
            // afterwards and is not used again in this round.
            records.resize(below(static_cast<std::uint32_t>(records.size())));
            break;
          default:  // text bytes the records point at, made odd
            if (!text.empty())
              text[below(static_cast<std::uint32_t>(text.size()))] = static_cast<char>(value);
            break;
        }
      }
      for (std::uint32_t m : {0u, 1u, 4u, 5u}) {
        zelk_output out{};
        const int ok = zelk_expand(m, records.data(), records.size(), text.data(), text.size(),
                                   kCallSite, &out);
        // Success is reported twice, by the return value and in the output, and the two must
        // agree.
        ASSERT_EQ(ok, out.ok);
        ok_count += ok ? 1 : 0;
        // Record texts are the caller's business (the bridge checks each one
        // before building a token), so only the structure is checked here.
        const TokenBuffer got = fuzz::from_output(out, records, text);
        EXPECT_EQ(malformation(got, false), "") << src;
        if (!ok) {
          EXPECT_TRUE(only_compile_errors(got)) << src;
        }
        // Releases the output of this call only after its last use, once for each zelk_expand.
        zelk_output_free(&out);
      }
    }
  }
  // Some corrupted inputs must still expand, or the test would have seen nothing but the error
  // path.
  EXPECT_GT(ok_count, 0u);
}

}  // namespace
}  // namespace zelk
