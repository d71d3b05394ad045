// Syntax tree of the constructs the expanders read. Every node remembers the
// range of input tokens it was parsed from: printing it back is copying that
// range, so tokens and spans are exact by construction. The other members are
// views for code that needs to look inside.
//
// Nodes borrow the buffer they were parsed from: it must outlive them (the
// frame holds a derive's input until the derive's output is made).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/compiler.hpp"
#include "tokens/optional.hpp"
#include "tokens/token.hpp"
#include "tokens/vec.hpp"

namespace zelk {

// A run of whole token trees [begin, end) of one buffer. A range over parsed
// input only points at it; a range over tokens the core makes up itself
// (type_from_ident) also owns them, through a count kept out of line, so the
// common copy is three words and a test.
struct TokenRange {
  const TokenBuffer* buf = nullptr;
  std::uint32_t begin = 0;
  std::uint32_t end = 0;

  TokenRange() = default;
  TokenRange(const TokenBuffer* tokens, std::uint32_t first, std::uint32_t last)
      : buf(tokens), begin(first), end(last) {}
  ZELK_ALWAYS_INLINE TokenRange(const TokenRange& other) noexcept
      : buf(other.buf), begin(other.begin), end(other.end), owner_(other.owner_) {
    if (owner_) retain(owner_);
  }
  TokenRange& operator=(const TokenRange& other) noexcept;
  ZELK_ALWAYS_INLINE ~TokenRange() {
    if (owner_) release(owner_);
  }

  bool empty() const { return begin >= end; }
  // Span of the first / last top-level tree, or `fallback` for an empty range.
  Span first_span(Span fallback) const;
  Span last_span(Span fallback) const;

  // A range over all of `tokens`, which it takes and shares with its copies.
  static TokenRange owning(TokenBuffer tokens);

 private:
  struct Owner;
  static void retain(Owner* owner) noexcept;
  static void release(Owner* owner) noexcept;

  Owner* owner_ = nullptr;
};

// Structural equality: spans and spacing ignored, and invisible groups too,
// which are not written (`$t` holding `AppState` is the type `AppState`).
bool same_tokens(const TokenRange& a, const TokenRange& b);

struct Ident {
  std::string name;  // without `r#`
  bool raw = false;
  Span span = 0;
};

struct LitStr {
  TokenRange range;   // the one literal token
  std::string value;  // after escape processing
  Span span = 0;
};

// The larger nodes hold vectors of nodes that hold vectors. Their moves and
// destructors are defined in ast.cpp: inline, each place that drops or
// relocates a node (a vector growing, a Result going out of scope) would
// compile the whole tree of nested destructors again.
#define ZELK_NODE_SPECIAL_MEMBERS(T) \
  T() = default;                     \
  T(const T&) = default;             \
  T& operator=(const T&) = default;  \
  T(T&& other) noexcept;             \
  T& operator=(T&& other) noexcept;  \
  ~T()

struct Type;

enum class GenericArgKind { Lifetime, Type, Const, AssocType, AssocConst, Constraint };
struct GenericArgument;

enum class PathArgsKind { None, AngleBracketed, Parenthesized };
struct PathSegment {
  ZELK_NODE_SPECIAL_MEMBERS(PathSegment);

  Ident ident;
  PathArgsKind args_kind = PathArgsKind::None;
  Vec<GenericArgument> args;  // angle-bracketed arguments; empty otherwise
  TokenRange range;
};

// The segments of a path, as a vector of them. Nearly every path has one
// segment (`u32`, `Option<T>`, an attribute's name), kept in place; two or
// more live on the heap. A segment reference is valid until the next append,
// as with a vector.
class PathSegments {
 public:
  PathSegments() = default;
  PathSegments(const PathSegments&) = default;
  PathSegments& operator=(const PathSegments&) = default;
  // A moved-from list is empty, as a moved-from vector is.
  PathSegments(PathSegments&& other) noexcept;
  PathSegments& operator=(PathSegments&& other) noexcept;
  ~PathSegments() = default;

  bool empty() const { return size() == 0; }
  std::size_t size() const { return more_.empty() ? one_used_ : more_.size(); }
  PathSegment* begin() { return more_.empty() ? &one_ : more_.data(); }
  PathSegment* end() { return begin() + size(); }
  const PathSegment* begin() const { return more_.empty() ? &one_ : more_.data(); }
  const PathSegment* end() const { return begin() + size(); }
  PathSegment& operator[](std::size_t i) { return begin()[i]; }
  const PathSegment& operator[](std::size_t i) const { return begin()[i]; }
  const PathSegment& at(std::size_t i) const;  // an internal error past the end
  PathSegment& front() { return *begin(); }
  const PathSegment& front() const { return *begin(); }
  PathSegment& back() { return begin()[size() - 1]; }
  const PathSegment& back() const { return begin()[size() - 1]; }

  PathSegment& emplace_back();
  void push_back(PathSegment&& segment) { emplace_back() = static_cast<PathSegment&&>(segment); }

 private:
  PathSegment one_;
  Vec<PathSegment> more_;  // every segment, from the second on
  bool one_used_ = false;
};

struct Path {
  ZELK_NODE_SPECIAL_MEMBERS(Path);

  bool leading_colon = false;
  PathSegments segments;
  TokenRange range;
  // One segment, no leading `::`, no arguments.
  const Ident* as_ident() const;
};

enum class TypeKind {
  Path,         // `a::B<C>`, `<X as Y>::Z` (has_qself)
  Reference,    // `&'a mut T`; elems[0] is T
  Ptr,          // `*const T`; elems[0]
  Slice,        // `[T]`; elems[0]
  Array,        // `[T; N]`; elems[0]
  Tuple,        // `(A, B)`, `()`; elems
  Never,        // `!`
  ImplTrait,    // `impl A + B`
  TraitObject,  // `dyn A + 'a`, bare `A + B` only where allowed
  BareFn,       // `for<'a> unsafe extern "C" fn(A) -> B`
  Macro,        // `m!(...)`
  Paren,        // `(T)`; elems[0]
  Group,        // invisible group; elems[0]
  Infer,        // `_`
};

struct Type {
  ZELK_NODE_SPECIAL_MEMBERS(Type);

  TypeKind kind = TypeKind::Infer;
  bool has_qself = false;  // Path types only
  bool plus = false;       // TraitObject, ImplTrait: two or more bounds joined by `+`
  Path path;               // Path types (the part after any `<X as Y>::`)
  Vec<Type> elems;         // element types as documented per kind
  TokenRange range;
};

// At most one type, kept in place and read as a list of none or one: a
// generic argument's, where a vector would cost an allocation per argument.
class OneType {
 public:
  std::size_t size() const { return present_ ? 1 : 0; }
  bool empty() const { return !present_; }
  Type& front() { return value_; }
  const Type& front() const { return value_; }
  Type& operator[](std::size_t) { return value_; }
  const Type& operator[](std::size_t) const { return value_; }
  Type* begin() { return &value_; }
  Type* end() { return &value_ + size(); }
  const Type* begin() const { return &value_; }
  const Type* end() const { return &value_ + size(); }
  Type& emplace_back() {
    present_ = true;
    return value_;
  }
  void clear();

 private:
  Type value_;
  bool present_ = false;
};

struct GenericArgument {
  ZELK_NODE_SPECIAL_MEMBERS(GenericArgument);

  GenericArgKind kind = GenericArgKind::Type;
  OneType type;  // exactly one for kind Type, else none
  TokenRange range;
};

// Type shapes, seen through invisible groups: a `$t:ty` fragment of a macro
// is the type it holds.
const Type& peel_invisible_groups(const Type& ty);
// The path's last segment when its identifier (not raw) is `name`.
const PathSegment* last_segment_named(const Path& path, std::string_view name);
// The last segment of a path type when it is named `name` and has
// angle-bracketed arguments: `Option<T>`, `a::State<S>`, `$t` holding either.
const PathSegment* generic_last_segment(const Type& ty, std::string_view name);

// Appends the type's tokens, with their spans, to `out`. An invisible group
// that holds a trait object or `impl` type with a top-level `+` is written as
// parentheses: the host flattens invisible groups in a macro's output, and
// `&'static $t` would otherwise read as `&'static dyn A + B`.
void append_type_tokens(TokenBuffer& out, const Type& ty);

enum class AttrStyle { Outer, Inner };
enum class MetaKind { Path, List, NameValue };
struct Attribute {
  ZELK_NODE_SPECIAL_MEMBERS(Attribute);

  AttrStyle style = AttrStyle::Outer;
  Path path;
  MetaKind meta = MetaKind::Path;
  // List: the delimited group after the path (its index in the buffer).
  // NameValue: the `=` token's index; the value follows it up to the end of
  // the bracket group.
  std::uint32_t group = 0;
  std::uint32_t eq = 0;
  TokenRange range;  // from `#` to the closing `]`
};

enum class GenericParamKind { Lifetime, Type, Const };
struct GenericParam {
  ZELK_NODE_SPECIAL_MEMBERS(GenericParam);

  GenericParamKind kind = GenericParamKind::Type;
  Vec<Attribute> attrs;
  Ident ident;       // for a lifetime: the name after `'`
  TokenRange range;  // whole parameter with bounds and default
};

struct WhereClause {
  // `where` and its predicates. syn-like: empty when there are no predicates,
  // so an error spanning it falls back to the call site.
  TokenRange range;
  std::uint32_t predicate_count = 0;
};

struct Generics {
  ZELK_NODE_SPECIAL_MEMBERS(Generics);

  bool has_brackets = false;  // `<...>` written, possibly empty
  Vec<GenericParam> params;
  TokenRange params_range;  // from `<` to `>`; empty when not written
  Optional<WhereClause> where_clause;
};

struct Field {
  ZELK_NODE_SPECIAL_MEMBERS(Field);

  Vec<Attribute> attrs;
  TokenRange vis;         // empty for inherited visibility
  Optional<Ident> ident;  // named fields only
  Type ty;
  TokenRange range;  // attributes, visibility, name and type
};

enum class FieldsKind { Named, Unnamed, Unit };
struct Fields {
  ZELK_NODE_SPECIAL_MEMBERS(Fields);

  FieldsKind kind = FieldsKind::Unit;
  Vec<Field> fields;
  TokenRange range;  // the brace or parenthesis group; empty for Unit
};

struct Variant {
  ZELK_NODE_SPECIAL_MEMBERS(Variant);

  Vec<Attribute> attrs;
  Ident ident;
  Fields fields;
  TokenRange discriminant;  // expression after `=`, empty if none
  TokenRange range;
};

enum class ItemKind {
  Struct,
  Enum,
  Union,
  // Opaque items: only attrs, vis and range are filled.
  Fn,
  Mod,
  Trait,
  TraitAlias,
  Impl,
  TypeAlias,
  Const,
  Static,
  Use,
  ExternCrate,
  ForeignMod,
  Macro,
  Other,
};

struct Item {
  ZELK_NODE_SPECIAL_MEMBERS(Item);

  ItemKind kind = ItemKind::Other;
  Vec<Attribute> attrs;
  TokenRange vis;
  Ident ident;                // struct, enum, union
  std::uint32_t keyword = 0;  // index of `struct` / `enum` / `union`
  Generics generics;
  Fields fields;          // struct and union (union: Named)
  Vec<Variant> variants;  // enum
  TokenRange range;
};

#undef ZELK_NODE_SPECIAL_MEMBERS

// Whether the attributes hold `#[deprecated]`, in any of its forms.
bool is_deprecated(const Vec<Attribute>& attrs);

// Whether the type holds `impl Trait` or the placeholder `_` (outside
// braces, which hold expressions, and a type macro's arguments): the
// compiler refuses both in a field's type and in an implementation's header.
bool holds_impl_trait_or_placeholder(const Type& ty);
// The same for `impl Trait` alone.
bool holds_impl_trait(const Type& ty);

}  // namespace zelk
