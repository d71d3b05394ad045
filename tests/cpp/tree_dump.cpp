/*
 * Turns a parsed type or item into one string by walking the tree depth first, each helper
 * appending to the same output. Enumerators, flags and token positions are written as numbers, so
 * a dump is meant to be compared with another dump of the same build, not stored. Items lead to
 * generics, fields and variants, and those to paths and types, which call each other. A failed
 * parse goes through the error helper instead and yields one line per message.
 */
#include "tree_dump.hpp"

#include <string>

namespace zelk::testing {
namespace {

void put(std::string& out, std::uint32_t n) {
  out += std::to_string(n);
}

// A range with no buffer prints as `@-`, and one over tokens 3 to 7 as `@3-7`. An absent part
// therefore differs from an empty one, which prints as `@3-3`.
void put_range(std::string& out, const TokenRange& r) {
  out += '@';
  if (!r.buf) {
    out += '-';
    return;
  }
  put(out, r.begin);
  out += '-';
  put(out, r.end);
}

void put_ident(std::string& out, const Ident& id) {
  if (id.raw) out += "r#";
  out += id.name;
  out += '#';
  put(out, id.span);
}

// Declared ahead because the recursion is mutual: a path's generic arguments hold types, and a
// type holds a path.
void put_type(std::string& out, const Type& ty);

void put_path(std::string& out, const Path& p) {
  out += p.leading_colon ? "::" : "";
  out += '[';
  for (const PathSegment& seg : p.segments) {
    put_ident(out, seg.ident);
    switch (seg.args_kind) {
      case PathArgsKind::None:
        break;
      case PathArgsKind::Parenthesized:
        out += "()";
        break;
      case PathArgsKind::AngleBracketed:
        out += '<';
        for (const GenericArgument& arg : seg.args) {
          // The kind's number changes if enumerators are reordered.
          put(out, static_cast<std::uint32_t>(arg.kind));
          put_range(out, arg.range);
          for (const Type& t : arg.type) put_type(out, t);
          out += ',';
        }
        out += '>';
        break;
    }
    put_range(out, seg.range);
    out += ' ';
  }
  out += ']';
  put_range(out, p.range);
}

void put_type(std::string& out, const Type& ty) {
  out += "T";
  put(out, static_cast<std::uint32_t>(ty.kind));
  if (ty.has_qself) out += 'q';
  if (ty.plus) out += '+';
  put_range(out, ty.range);
  out += '{';
  put_path(out, ty.path);
  for (const Type& e : ty.elems) put_type(out, e);
  out += '}';
}

void put_attrs(std::string& out, const Vec<Attribute>& attrs) {
  for (const Attribute& a : attrs) {
    out += "#";
    put(out, static_cast<std::uint32_t>(a.style));
    put_path(out, a.path);
    put(out, static_cast<std::uint32_t>(a.meta));
    out += ':';
    put(out, a.group);
    out += ':';
    put(out, a.eq);
    put_range(out, a.range);
    out += ' ';
  }
}

void put_fields(std::string& out, const Fields& f) {
  out += "F";
  put(out, static_cast<std::uint32_t>(f.kind));
  put_range(out, f.range);
  out += '(';
  for (const Field& field : f.fields) {
    put_attrs(out, field.attrs);
    out += "v";
    put_range(out, field.vis);
    // A field without a name puts nothing before the colon.
    if (field.ident) put_ident(out, *field.ident);
    out += ':';
    put_type(out, field.ty);
    put_range(out, field.range);
    out += "; ";
  }
  out += ')';
}

void put_errors(std::string& out, const Error& e) {
  for (const ErrorMessage& m : e.messages()) {
    out += "error: " + m.message + " @";
    put(out, m.start);
    out += '-';
    put(out, m.end);
    out += '\n';
  }
}

}  // namespace

std::string dump(const Type& ty) {
  std::string out;
  put_type(out, ty);
  return out;
}

std::string dump(const Item& item) {
  std::string out = "I";
  put(out, static_cast<std::uint32_t>(item.kind));
  put_attrs(out, item.attrs);
  out += "v";
  put_range(out, item.vis);
  out += ' ';
  put_ident(out, item.ident);
  out += " k";
  put(out, item.keyword);
  const Generics& g = item.generics;
  // The opening text alone carries `has_brackets`; the `>` below is written either way.
  out += g.has_brackets ? " <" : " ";
  for (const GenericParam& p : g.params) {
    put_attrs(out, p.attrs);
    put(out, static_cast<std::uint32_t>(p.kind));
    put_ident(out, p.ident);
    put_range(out, p.range);
    out += ',';
  }
  out += '>';
  put_range(out, g.params_range);
  if (g.where_clause) {
    out += " where";
    put(out, g.where_clause->predicate_count);
    put_range(out, g.where_clause->range);
  }
  out += ' ';
  put_fields(out, item.fields);
  for (const Variant& v : item.variants) {
    out += " V";
    put_attrs(out, v.attrs);
    put_ident(out, v.ident);
    put_fields(out, v.fields);
    put_range(out, v.discriminant);
    put_range(out, v.range);
  }
  put_range(out, item.range);
  return out;
}

// A parsed type's dump starts with `T` and an error line with `error: `, so a success never
// compares equal to a failure.
std::string dump(const Result<Type>& ty) {
  if (ty.ok()) return dump(ty.value());
  std::string out;
  put_errors(out, ty.error());
  return out;
}

std::string dump(const Result<Item>& item) {
  if (item.ok()) return dump(item.value());
  std::string out;
  put_errors(out, item.error());
  return out;
}

}  // namespace zelk::testing
