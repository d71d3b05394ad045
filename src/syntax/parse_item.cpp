// Items: structs, enums and unions in full; every other kind as an opaque
// run of tokens that ends where the language ends that item.
#include <utility>

#include "syntax/parse.hpp"
#include "syntax/parse_detail.hpp"

namespace zelk {
namespace {

// Skips an expression: every tree up to the next top-level `,` or the end.
void skip_expression(ParseStream& in) {
  while (!in.is_empty() && !in.peek_punct(',')) in.skip_tree();
}

// The single-colon test keeps a `::` from passing as the separator between a field's name and its
// type.
Status expect_colon(ParseStream& in) {
  if (!detail::peek_single_colon(in)) return in.error("expected `:`");
  in.advance();
  return {};
}

// The `,` trees of `in`, an upper bound of its fields less one.
std::size_t count_commas(const ParseStream& in) {
  // Jumping by `end` steps over a nested group as one tree, so commas inside it are not counted.
  // Angle brackets are plain punctuation, so commas between them are: `(Map<K, V>, u8)` counts 2
  // and reserves 3 slots for 2 fields. The result only sizes the vector.
  const TokenBuffer& buf = in.buf();
  std::size_t n = 0;
  for (std::uint32_t i = in.position(); i < in.end_position(); i = buf.tokens[i].end) {
    if (detail::is_punct(buf, buf.tokens[i], ',')) ++n;
  }
  return n;
}

// `{ name: T, ... }` (Named) or `(T, ...)` (Unnamed).
Status parse_fields(ParseStream& in, FieldsKind kind, Fields& fields) {
  const bool named = kind == FieldsKind::Named;
  fields.kind = kind;
  // Taken before `parse_group`, which moves `in` past the whole group, so that the range set below
  // covers the delimiters too.
  const std::uint32_t group = in.position();
  ZELK_TRY_ASSIGN(ParseStream content,
                  in.parse_group(named ? Delimiter::Brace : Delimiter::Parenthesis));
  detail::set_range(fields.range, in, group);
  fields.fields.reserve(count_commas(content) + 1);
  while (!content.is_empty()) {
    const std::uint32_t begin = content.position();
    Field& field = fields.fields.emplace_back();
    if (content.peek_punct('#'))
      ZELK_TRY(detail::parse_attributes(content, AttrStyle::Outer, field.attrs));
    ZELK_TRY(detail::parse_visibility(content, field.vis));
    if (named) {
      const Token* t = content.next();
      // `unsafe` is skipped as a qualifier only when another identifier follows, as in `unsafe x:
      // T`; otherwise it stays for `parse_ident` to take as the name.
      if (content.ident_is(t, "unsafe") && content.peek_any_ident(1)) content.advance_past(t);
      ZELK_TRY(content.parse_ident(field.ident.emplace()));
      ZELK_TRY(expect_colon(content));
    }
    ZELK_TRY(detail::parse_type(content, true, field.ty));
    // Set before the default is read, so the range runs from the attributes to the end of the type
    // and leaves out `= expr`.
    detail::set_range(field.range, content, begin);
    // A default value: `field: T = expr`.
    if (named && detail::peek_single_eq(content)) {
      content.advance();
      // `skip_expression` cannot fail and would accept `x: T = ,` by consuming nothing, so an
      // absent expression is caught first.
      if (content.is_empty() || content.peek_punct(','))
        return content.error("expected expression");
      skip_expression(content);
    }
    // The end of the group needs no comma. When there is one, the loop condition then decides
    // whether it was a trailing comma.
    const Token* comma = content.next();
    if (!comma) break;
    if (content.punct_char(comma) != ',') return content.expect_punct(',');  // its error
    content.advance_past(comma);
  }
  return {};
}

// The range is empty and sits at the current position. Call this before consuming the `;` so that
// it marks the place where a body would have been.
void set_unit_fields(const ParseStream& in, Fields& fields) {
  fields.kind = FieldsKind::Unit;
  fields.range = in.range_from(in.position());
}

// Reads what follows `struct`, where the place of the where clause depends on the shape: `struct
// A<T>(T) where T: B;` has it after the fields, `struct A<T> where T: B { x: T }` before them. The
// tuple form returns early because only it needs a `;` after its fields.
Status parse_struct_rest(ParseStream& in, Item& item) {
  ZELK_TRY_ASSIGN(item.ident, in.parse_ident());
  ZELK_TRY(detail::parse_generics(in, item.generics));
  // A where clause before the body rules out a tuple struct, whose clause
  // follows its fields.
  const bool where_first = in.peek_ident("where");
  if (where_first) {
    ZELK_TRY(detail::parse_where_clause(in, item.generics.where_clause));
  } else if (in.peek_group(Delimiter::Parenthesis)) {
    ZELK_TRY(parse_fields(in, FieldsKind::Unnamed, item.fields));
    ZELK_TRY(detail::parse_where_clause(in, item.generics.where_clause));
    return in.expect_punct(';');
  }
  // Reached with or without a where clause. After one, a parenthesis matches neither test and ends
  // in the shorter error message, which no longer offers parentheses.
  if (in.peek_group(Delimiter::Brace)) return parse_fields(in, FieldsKind::Named, item.fields);
  if (in.peek_punct(';')) {
    set_unit_fields(in, item.fields);
    in.advance();
    return {};
  }
  return in.error(where_first ? "expected curly braces or `;`"
                              : "expected one of: `where`, parentheses, curly braces, `;`");
}

// A union has only the named form, so anything other than a brace group fails inside
// `parse_fields`.
Status parse_union_rest(ParseStream& in, Item& item) {
  ZELK_TRY_ASSIGN(item.ident, in.parse_ident());
  ZELK_TRY(detail::parse_generics(in, item.generics));
  ZELK_TRY(detail::parse_where_clause(in, item.generics.where_clause));
  return parse_fields(in, FieldsKind::Named, item.fields);
}

// A visibility before the name is accepted but not recorded. The variant's range runs from its
// attributes through its discriminant, without the comma, which `parse_enum_rest` consumes.
Status parse_variant(ParseStream& in, Variant& variant) {
  const std::uint32_t begin = in.position();
  ZELK_TRY(detail::parse_attributes(in, AttrStyle::Outer, variant.attrs));
  ZELK_TRY(parse_visibility(in));
  ZELK_TRY_ASSIGN(variant.ident, in.parse_ident());
  if (in.peek_group(Delimiter::Brace)) {
    ZELK_TRY(parse_fields(in, FieldsKind::Named, variant.fields));
  } else if (in.peek_group(Delimiter::Parenthesis)) {
    ZELK_TRY(parse_fields(in, FieldsKind::Unnamed, variant.fields));
  } else {
    set_unit_fields(in, variant.fields);
  }
  if (detail::peek_single_eq(in)) {
    in.advance();
    const std::uint32_t expr = in.position();
    skip_expression(in);
    // An unmoved position means that nothing stood between `=` and the next `,` or the end. The
    // discriminant's range therefore holds at least one token when it is set.
    if (in.position() == expr) return in.error("expected expression");
    variant.discriminant = in.range_from(expr);
  }
  variant.range = in.range_from(begin);
  return {};
}

// `parse_group` moves `in` past the closing brace at once, so the variants are read from `content`
// alone and `in` is already at the item's end.
Status parse_enum_rest(ParseStream& in, Item& item) {
  ZELK_TRY_ASSIGN(item.ident, in.parse_ident());
  ZELK_TRY(detail::parse_generics(in, item.generics));
  ZELK_TRY(detail::parse_where_clause(in, item.generics.where_clause));
  ZELK_TRY_ASSIGN(ParseStream content, in.parse_group(Delimiter::Brace));
  while (!content.is_empty()) {
    item.variants.emplace_back();
    ZELK_TRY(parse_variant(content, item.variants.back()));
    // The last variant may omit its comma; with one, the loop condition ends the list.
    if (content.is_empty()) break;
    ZELK_TRY(content.expect_punct(','));
  }
  return {};
}

// `union` is an ordinary identifier elsewhere, so a name must follow it. `union U { ... }` passes,
// while `union! { ... }` goes on to `classify` as a macro call.
bool peek_union(const ParseStream& in) {
  return in.peek_ident("union") && in.peek_any_ident(1);
}

// The kind of an item that is not a struct, enum or union, from its leading
// keywords; `in` is positioned after attributes and visibility.
ItemKind classify(const ParseStream& in) {
  // The lookahead runs on a copy. `in` stays at the item's first keyword, from which `skip_opaque`
  // then consumes.
  ParseStream s = in;
  for (;;) {
    if (s.peek_ident("extern")) {
      if (s.peek_ident("crate", 1)) return ItemKind::ExternCrate;
      s.advance();
      // The ABI string is optional. A brace right after it makes a foreign module; otherwise the
      // loop goes on, so `extern "C" fn f()` reaches `fn` and `unsafe extern "C" { ... }` is still
      // a foreign module.
      if (s.peek_literal()) s.advance();
      if (s.peek_group(Delimiter::Brace)) return ItemKind::ForeignMod;
      continue;
    }
    // `const` counts as a qualifier only before a word that can lead to a function: `const fn f()`
    // becomes Fn, while `const N: u8 = 1;` stops here and becomes Const.
    const bool qualifier =
        s.peek_ident("unsafe") || s.peek_ident("async") || s.peek_ident("safe") ||
        s.peek_ident("default") || s.peek_ident("auto") ||
        (s.peek_ident("const") && (s.peek_ident("fn", 1) || s.peek_ident("unsafe", 1) ||
                                   s.peek_ident("async", 1) || s.peek_ident("extern", 1)));
    // A qualifier must have an identifier after it, which leaves a macro call such as
    // `default!(...)` for the path test below.
    if (qualifier && s.peek_any_ident(1)) {
      s.advance();
      continue;
    }
    break;
  }
  if (s.peek_ident("fn")) return ItemKind::Fn;
  if (s.peek_ident("impl")) return ItemKind::Impl;
  if (s.peek_ident("trait")) return ItemKind::Trait;
  if (s.peek_ident("mod")) return ItemKind::Mod;
  if (s.peek_ident("type")) return ItemKind::TypeAlias;
  if (s.peek_ident("const")) return ItemKind::Const;
  if (s.peek_ident("static")) return ItemKind::Static;
  if (s.peek_ident("use")) return ItemKind::Use;
  if (s.peek_ident("macro") && s.peek_any_ident(1)) return ItemKind::Macro;
  if (s.peek_any_ident() || s.peek_punct(':', ':')) {
    // `path! ...`
    for (;;) {
      // `::` is two punctuation tokens, hence the two steps.
      if (s.peek_punct(':', ':')) {
        s.advance();
        s.advance();
      } else if (s.peek_any_ident()) {
        s.advance();
      } else {
        break;
      }
    }
    // A `!` joined to `=` is the `!=` operator and makes no macro call.
    if (s.peek_punct('!') && !s.peek_punct('!', '=')) return ItemKind::Macro;
  }
  return ItemKind::Other;
}

// Through the first top-level `;`, or the first brace group outside `<...>`
// (so `impl Foo<{ N }> { ... }` ends at its body).
Status skip_to_body_or_semi(ParseStream& in, bool* body_seen = nullptr) {
  // Depth of open `<`. Angle brackets are not groups in the token tree, so they have to be counted
  // by hand.
  int angle = 0;
  while (!in.is_empty()) {
    const Token* t = in.peek_token();
    // Parameter lists, array types and invisible groups are stepped over whole, so a `;` within
    // them, as in `[u8; 4]`, cannot end the item.
    if (t->kind == TokenKind::Group) {
      const bool body = t->delim == Delimiter::Brace && angle == 0;
      in.skip_tree();
      if (body) {
        if (body_seen) *body_seen = true;
        return {};
      }
      continue;
    }
    if (t->kind == TokenKind::Punct) {
      if (in.peek_punct(';') && angle == 0) {
        in.skip_tree();
        return {};
      }
      // The arrow is skipped as a pair so that its `>` closes nothing. In `impl A<fn() -> u8, { N
      // }> { ... }` it would otherwise bring the depth from 1 to 0, and `{ N }` would be taken as
      // the body.
      if (in.peek_punct('-', '>')) {
        in.skip_tree();
        in.skip_tree();
        continue;
      }
      if (in.peek_punct('<')) ++angle;
      // A `>` with nothing open is ignored, which keeps the depth from going below zero.
      if (in.peek_punct('>') && angle > 0) --angle;
    }
    in.skip_tree();
  }
  return in.error("expected `;` or curly braces");
}

// Brace groups do not end these items: `use a::{b, c};` and `const N: u8 = { 1 };` both run to
// their top-level `;`.
Status skip_to_semi(ParseStream& in) {
  while (!in.is_empty()) {
    if (in.peek_punct(';')) {
      in.skip_tree();
      return {};
    }
    in.skip_tree();
  }
  return in.error("expected `;`");
}

// `path! (...);`, `path! { ... }`, `macro_rules! name { ... }`, `macro m(...) { ... }`.
Status skip_macro(ParseStream& in) {
  if (in.peek_ident("macro")) return skip_to_body_or_semi(in);
  while (!in.is_empty() && !in.peek_punct('!')) in.skip_tree();
  // The loop above also stops at the end of input, so this call either consumes the `!` or reports
  // that it is absent.
  ZELK_TRY(in.expect_punct('!'));
  // The name in `macro_rules! name { ... }`.
  if (in.peek_any_ident()) in.advance();
  const Token* g = in.peek_token();
  if (!g || g->kind != TokenKind::Group) return in.error("expected delimited macro arguments");
  const bool braced = g->delim == Delimiter::Brace;
  in.skip_tree();
  // A braced call is complete by itself, though a `;` after it is taken along. With parentheses or
  // square brackets the `;` is required.
  if (!braced || in.peek_punct(';')) return in.expect_punct(';');
  return {};
}

// `kind` is both read and written: only after skipping is it known whether a trait had a body or
// was an alias.
Status skip_opaque(ParseStream& in, ItemKind& kind) {
  switch (kind) {
    case ItemKind::Const:
    case ItemKind::Static:
    case ItemKind::Use:
    case ItemKind::ExternCrate:
    case ItemKind::TypeAlias:
      return skip_to_semi(in);
    case ItemKind::Macro:
      return skip_macro(in);
    default:
      break;
  }
  if (in.peek_punct(';')) {  // a stray `;` is an empty item
    in.advance();
    return {};
  }
  // An unrecognised item is accepted as long as it starts with an identifier, and is then skipped
  // like the rest. Other tokens are rejected here rather than read on to some later `;`.
  if (kind == ItemKind::Other && !in.peek_any_ident()) return in.error("expected item");
  bool body = false;
  ZELK_TRY(skip_to_body_or_semi(in, &body));
  // `trait A = B;` is an alias; a trait has a body.
  if (kind == ItemKind::Trait && !body) kind = ItemKind::TraitAlias;
  return {};
}

enum class Want { Any, Struct };

// Attributes and visibility come first for every kind, then the keyword selects the parser.
// `item.keyword` records the token position of `struct`, `enum` or `union` and is not set for
// opaque kinds. The item's range starts at its attributes.
Status parse_item_as(ParseStream& in, Want want, Item& item) {
  const std::uint32_t begin = in.position();
  ZELK_TRY(detail::parse_attributes(in, AttrStyle::Outer, item.attrs));
  ZELK_TRY(detail::parse_visibility(in, item.vis));
  if (in.peek_ident("struct")) {
    item.kind = ItemKind::Struct;
    item.keyword = in.position();
    in.advance();
    ZELK_TRY(parse_struct_rest(in, item));
  } else if (want == Want::Struct) {
    return in.error("expected `struct`");
  } else if (in.peek_ident("enum")) {
    item.kind = ItemKind::Enum;
    item.keyword = in.position();
    in.advance();
    ZELK_TRY(parse_enum_rest(in, item));
  } else if (peek_union(in)) {
    item.kind = ItemKind::Union;
    item.keyword = in.position();
    in.advance();
    ZELK_TRY(parse_union_rest(in, item));
  } else {
    item.kind = classify(in);
    // `item.kind` must be set before this call, which chooses its way of skipping by it and may
    // change Trait to TraitAlias.
    ZELK_TRY(skip_opaque(in, item.kind));
  }
  detail::set_range(item.range, in, begin);
  return {};
}

Result<Item> parse_item_with(ParseStream& in, Want want) {
  Item item;
  ZELK_TRY(parse_item_as(in, want, item));
  return item;
}

// The whole buffer is the item.
Result<Item> parse_whole_item(const TokenBuffer& tokens, Span call_site, Want want) {
  ParseContext ctx(tokens);
  ParseStream in = ctx.stream(call_site);
  Item item;
  ZELK_TRY(parse_item_as(in, want, item));
  // Tokens left after one complete item are an error here, whereas `parse_item_with` leaves them
  // in the stream for its caller.
  ZELK_TRY(in.expect_empty());
  return item;
}

}  // namespace

Result<Item> parse_item(ParseStream& in) {
  return parse_item_with(in, Want::Any);
}

// The attributes and visibility are consumed before the keyword is tested, so when the item is not
// a struct `in` has already moved past them.
Result<Item> parse_struct_item(ParseStream& in) {
  return parse_item_with(in, Want::Struct);
}

// The item's ranges point into `tokens` without owning it, so the buffer must outlive the returned
// item.
Result<Item> parse_item_from(const TokenBuffer& tokens, Span call_site) {
  return parse_whole_item(tokens, call_site, Want::Any);
}

Result<Item> parse_struct_from(const TokenBuffer& tokens, Span call_site) {
  return parse_whole_item(tokens, call_site, Want::Struct);
}

}  // namespace zelk
