// Route path templates: segments, format strings, capture identifiers and
// capture-name checks, on literals built directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "typed_path/path_template.hpp"

namespace zelk::typed_path {
namespace {

// Parses path literals into segments and checks what is made of them: the format string, the
// capture identifiers and the verdict on capture names. Parsing takes capture names as they are
// written, so the odd names in the splitting table come back in the rejection table, where the
// name check turns them down. The path tests build their input through one helper and compare
// readable text or exact messages. Every literal carries the same span, so a capture or an error
// can be compared with it directly. The two small text helpers at the end are tested without any
// path.
constexpr Span kLitSpan = 77;

// Fills in the token by hand, with no lexing, so the value is the text after unescaping: the case
// written "\\/a" is a backslash, a slash and an `a`.
LitStr literal(std::string value) {
  LitStr lit;
  lit.value = std::move(value);
  lit.span = kLitSpan;
  return lit;
}

// A failed parse is recorded with the path but doesn't stop the test: the caller gets an empty
// list, whatever parse_path had already put in the vector, and a table loop goes on to its next
// row.
Vec<Segment> segments_of(const std::string& value) {
  Vec<Segment> segments;
  const bool ok = parse_path(literal(value), segments).ok();
  EXPECT_TRUE(ok) << value;
  return ok ? segments : Vec<Segment>{};
}

// Fixed text as 'text', a capture as {name}.
std::string show(const Vec<Segment>& segments) {
  std::string out;
  for (const Segment& s : segments) {
    // Even an empty first segment adds its two quotes, so `out` is empty only before the first
    // one. That is why "/" shows as `'' ''`, with the separator in place.
    if (!out.empty()) out += ' ';
    // Both markers print the same way, so this text can't tell `:id` from `*id`. That difference
    // is covered by the wildcard cases of the name check.
    out += s.is_capture() ? "{" + s.text + "}" : "'" + s.text + "'";
  }
  return out;
}

// A path with n slashes gives n + 1 segments, since the text before the leading slash counts as an
// empty one. "/a//b/" has four slashes and gives five segments, the first, third and last of them
// empty.
TEST(TypedPathTemplate, SplitsAtEverySlash) {
  struct Case {
    const char* path;
    const char* segments;
  } cases[] = {
      {"/", "'' ''"},
      {"//", "'' '' ''"},
      {"/users/:id", "'' 'users' {id}"},
      {"/assets/*path", "'' 'assets' {path}"},
      {"/users/:id/files/*rest", "'' 'users' {id} 'files' {rest}"},
      {"/a//b/", "'' 'a' '' 'b' ''"},
      {"/users/", "'' 'users' ''"},
      // Only the first character marks a capture.
      {"/a:b/c*", "'' 'a:b' 'c*'"},
      {"/:*x", "'' {*x}"},
      {"/*:x", "'' {:x}"},
      {"/::", "'' {:}"},
      // Names are taken as written here; checking them comes later.
      {"/users/:", "'' 'users' {}"},
      {"/:r#type", "'' {r#type}"},
      {"/:a/:a", "'' {a} {a}"},
      {"/:user-id", "'' {user-id}"},
      {"/a{b}/:id", "'' 'a{b}' {id}"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(segments_of(c.path)), c.segments) << c.path;
}

// The path has one capture of each marker with fixed text between them. Nothing is asserted about
// the span of fixed segments.
TEST(TypedPathTemplate, CapturesCarryTheLiteralSpan) {
  for (const Segment& s : segments_of("/:a/b/*c")) {
    if (s.is_capture()) {
      EXPECT_EQ(s.span, kLitSpan) << s.text;
    }
  }
}

// Nothing is trimmed or unescaped before the first character is looked at, so a leading space or
// backslash is refused. Only the empty path gets the longer message with the hint about root
// routes.
TEST(TypedPathTemplate, RejectsPathsNotStartingWithSlash) {
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"", "paths must start with a `/`. Use \"/\" for root routes"},
      {"users", "paths must start with a `/`"},
      {":id", "paths must start with a `/`"},
      {" /a", "paths must start with a `/`"},
      {"\\/a", "paths must start with a `/`"},
  };
  for (const Case& c : cases) {
    Vec<Segment> segments;
    Status result = parse_path(literal(c.path), segments);
    // ASSERT, since the next lines read the error and its first message, which exist only if the
    // parse failed.
    ASSERT_FALSE(result.ok()) << c.path;
    ASSERT_EQ(result.error().messages().size(), 1u);
    const ErrorMessage& m = result.error().messages()[0];
    EXPECT_EQ(m.message, c.message) << c.path;
    EXPECT_EQ(m.start, kLitSpan);
    EXPECT_EQ(m.end, kLitSpan);
  }
}

// Empty segments add nothing but their slash, so "/a//b/" comes back unchanged. Braces of fixed
// text are doubled one by one, balanced or not: "}{" becomes "}}{{", while the braces around a
// capture name stay single.
TEST(TypedPathTemplate, FormatStringNamesCapturesAndPrintsFixedTextLiterally) {
  struct Case {
    const char* path;
    const char* format;
  } cases[] = {
      {"/", "/"},
      {"/a//b/", "/a//b/"},
      {"/users/:id/files/*rest", "/users/{id}/files/{rest}"},
      {"/a:b/c*", "/a:b/c*"},
      {"/:a/x/:b", "/{a}/x/{b}"},
      // Braces in fixed text are not placeholders.
      {"/a{b}/:id", "/a{{b}}/{id}"},
      {"/}{/{}", "/}}{{/{{}}"},
      // Format strings take a keyword name without `r#`.
      {"/:r#type", "/{type}"},
      {"/:type", "/{type}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_str_from_path(segments_of(c.path)), c.format) << c.path;
  }
}

// Names aren't judged here, so a repeated capture is listed twice. A name is raw when it is a
// keyword or when the path writes `r#`, which is why `r#foo` stays raw although `foo` is no
// keyword.
TEST(TypedPathTemplate, CaptureIdentifiersInTemplateOrder) {
  struct Case {
    const char* path;
    const char* idents;  // raw ones as r#name
  } cases[] = {
      {"/", ""},
      {"/a:b/c*", ""},
      {"/users/:id/teams/:team", "id team"},
      {"/files/*path", "path"},
      {"/:b/x/:a", "b a"},
      {"/:a/:a", "a a"},
      {"/:r#type", "r#type"},
      {"/:r#foo", "r#foo"},
      // A bare keyword can only be bound raw.
      {"/:type/:match", "r#type r#match"},
      {"/:_x/:x1", "_x x1"},
      // Keywords of every edition, `gen` of 2024 included; weak keywords
      // are plain identifiers.
      {"/:gen/:try/:async/:await/:dyn", "r#gen r#try r#async r#await r#dyn"},
      {"/:abstract/:become/:box/:do/:final/:macro/:override/:priv/:typeof/:unsized/:virtual/"
       ":yield",
       "r#abstract r#become r#box r#do r#final r#macro r#override r#priv r#typeof r#unsized "
       "r#virtual r#yield"},
      {"/:union/:raw/:safe/:macro_rules/:generic", "union raw safe macro_rules generic"},
  };
  for (const Case& c : cases) {
    std::string idents;
    for (const Ident& id : captures_from_path(segments_of(c.path))) {
      if (!idents.empty()) idents += ' ';
      // The parentheses matter: `+` binds tighter than `?:`, so without them a raw identifier
      // would add only "r#" and lose its name.
      idents += (id.raw ? "r#" : "") + id.name;
      EXPECT_EQ(id.span, kLitSpan) << c.path;
    }
    EXPECT_EQ(idents, c.idents) << c.path;
  }
}

// Names are case-sensitive, so `A` and `a` can share a path, and letters outside ASCII are
// allowed. Bare keywords pass as well, since they can be bound raw.
TEST(TypedPathTemplate, AcceptsCaptureNamesThatAreIdentifiers) {
  for (const char* path : {"/", "/users/:id", "/*rest", "/:_x/:x1", "/:type", "/:caf\xc3\xa9",
                           "/a:b/c*", "/:gen/:try", "/:A/:a", "/a/*rest", "/:a/*rest", "/*type"}) {
    EXPECT_TRUE(check_capture_names(segments_of(path)).ok()) << path;
  }
}

TEST(TypedPathTemplate, RejectsCaptureNamesThatAreNotIdentifiers) {
  const std::string empty = "empty capture name in path: `:` and `*` must be followed by a name";
  auto invalid = [](const std::string& name) {
    return "invalid capture name `" + name + "` in path: capture names must be identifiers";
  };
  auto twice = [](const std::string& name) {
    return "capture `" + name + "` appears more than once in path";
  };
  // The route would name the parameter `r#type`, which no field matches.
  auto raw = [](const std::string& name, const std::string& bare) {
    // `bare` comes with its marker, `:` or `*`, because the message shows what to write in the
    // path.
    return "raw capture name `" + name + "` in path: write `" + bare + "`, which a field `" + name +
           "` matches";
  };
  auto not_last = [](const std::string& name) {
    return "wildcard capture `" + name + "` must be the last segment of the path";
  };
  struct Case {
    const char* path;
    std::string message;
  } cases[] = {
      {"/users/:", empty},
      {"/files/*", empty},
      {"/:ok/:", empty},
      {"/users/:user-id", invalid("user-id")},
      {"/:1x", invalid("1x")},
      {"/:*x", invalid("*x")},
      {"/:a.b", invalid("a.b")},
      {"/:_", invalid("_")},
      {"/:self", invalid("self")},
      {"/:Self", invalid("Self")},
      {"/:crate", invalid("crate")},
      {"/:super", invalid("super")},
      {"/:r#self", invalid("r#self")},
      {"/:r#_", invalid("r#_")},
      {"/:r#", invalid("r#")},
      {"/:r#1", invalid("r#1")},
      {"/:r#r#x", invalid("r#r#x")},
      {"/:r#type", raw("r#type", ":type")},
      {"/kinds/:r#foo/x", raw("r#foo", ":foo")},
      {"/files/*r#type", raw("r#type", "*type")},
      {"/*r#type/x", raw("r#type", "*type")},
      // The first bad capture is reported.
      {"/:a-b/:", invalid("a-b")},
      // A name bound twice, raw or not, and whatever the markers.
      {"/users/:id/friends/:id", twice("id")},
      {"/:type/:r#type", twice("r#type")},
      {"/:a/*a", twice("a")},
      {"/:a/:b/:a/:b", twice("a")},
      // A wildcard takes the rest of the path, so nothing may follow it.
      {"/files/*rest/meta", not_last("rest")},
      {"/*a/*b", not_last("a")},
      {"/files/*rest/", not_last("rest")},
      {"/*rest/:id", not_last("rest")},
      // One pass in template order: the first faulty capture wins.
      {"/*rest/:", not_last("rest")},
      {"/:a/:a/:", twice("a")},
      {"/:a/:a-b/:a", invalid("a-b")},
  };
  for (const Case& c : cases) {
    Status status = check_capture_names(segments_of(c.path));
    ASSERT_FALSE(status.ok()) << c.path;
    // One message even where a path has several faults, as "/:a-b/:" does.
    ASSERT_EQ(status.error().messages().size(), 1u);
    const ErrorMessage& m = status.error().messages()[0];
    EXPECT_EQ(m.message, c.message) << c.path;
    EXPECT_EQ(m.start, kLitSpan);
    EXPECT_EQ(m.end, kLitSpan);
  }
}

// Many captures: every name is told apart from the others, and a repeat is
// found however far from the first.
TEST(TypedPathTemplate, ManyCapturesAreCheckedForRepeats) {
  std::string path;
  for (int i = 0; i < 3000; ++i) path += "/:c" + std::to_string(i);
  EXPECT_TRUE(check_capture_names(segments_of(path)).ok());
  // Names that are prefixes of one another are distinct.
  EXPECT_TRUE(check_capture_names(segments_of("/:a/:aa/:aaa/:a_/:_a")).ok());
  // The repeat stands 3000 captures after the first `c0`.
  Status status = check_capture_names(segments_of(path + "/:c0"));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().messages()[0].message, "capture `c0` appears more than once in path");
  // The raw prefix is ignored when names are compared, but the message quotes the name as this
  // capture writes it.
  status = check_capture_names(segments_of(path + "/:r#c2999"));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().messages()[0].message,
            "capture `r#c2999` appears more than once in path");
}

// The last number is the largest 64-bit unsigned value, so a narrower or signed conversion on the
// way would show.
TEST(TypedPathTemplate, WithNumber) {
  EXPECT_EQ(with_number("capture", 0), "capture0");
  EXPECT_EQ(with_number("capture", 10), "capture10");
  EXPECT_EQ(with_number("", 18446744073709551615u), "18446744073709551615");
}

// Only exactly 1 is singular: 0 takes the plural, and so does 11, although it ends in 1.
TEST(TypedPathTemplate, SimplePluralize) {
  EXPECT_EQ(simple_pluralize(1, "capture"), "1 capture");
  EXPECT_EQ(simple_pluralize(1, "field"), "1 field");
  EXPECT_EQ(simple_pluralize(0, "capture"), "0 captures");
  EXPECT_EQ(simple_pluralize(2, "field"), "2 fields");
  EXPECT_EQ(simple_pluralize(11, "field"), "11 fields");
}

}  // namespace
}  // namespace zelk::typed_path
