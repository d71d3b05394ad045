// Runs one derive of the core a given number of times on a fixed input, for
// instruction counts under cachegrind: the difference between two counts
// divided by the difference in runs is the cost of one derive, with lexing
// and start-up taken out. Inputs 0 to 3 are those of expand_bench.cpp and run
// the derive alone; 4 and 5 are the structs of the inside-rustc benchmark
// (scripts/gen_bench_crates.py) and run the whole C ABI call the bridge
// makes: input records in, output records out.
//
// usage: zelk_derive_count WHICH RUNS   (WHICH: 0 FromRef, 1 FromRequest of
// 5 fields, 2 FromRequest via, 3 TypedPath of 3 captures, 4 FromRef of the
// bench crate through the C ABI, 5 FromRequestParts likewise)
#include <cstdlib>

#include "lexer/lexer.hpp"
#include "lib/c_abi.h"
#include "lib/frame.hpp"

namespace {

// The C ABI's index of each derive (the macro table's order).
constexpr std::uint32_t kAbiFromRequestParts = 1;
constexpr std::uint32_t kAbiFromRef = 5;

std::size_t run_abi(std::uint32_t macro_index, const zelk::TokenBuffer& input) {
  static_assert(sizeof(zelk::Token) == sizeof(zelk_token), "one layout");
  zelk_output out;
  zelk_expand(macro_index, reinterpret_cast<const zelk_token*>(input.tokens.data()),
              input.tokens.size(), input.text.data(), input.text.size(), 0, &out);
  const std::size_t count = out.ok ? out.token_count : 0;
  zelk_output_free(&out);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  static const char* const kSources[] = {
      "pub struct AppState { pool: Pool, name: &'static str, config: std::sync::Arc<Config>, "
      "cache: Cache<String, Vec<u8>>, #[from_ref(skip)] inner: Inner }",
      "struct Params { #[from_request(via(Extension))] user: User, state: State<AppState>, "
      "query: Option<Query<Search>>, page: Result<Path<u32>, PathRejection>, body: "
      "Json<Payload> }",
      "#[from_request(via(Json), rejection(ApiError))] struct Payload { name: String, tags: "
      "Vec<String> }",
      "#[typed_path(\"/users/:user_id/teams/:team_id/files/*path\", rejection(NotFound))] "
      "struct FilePath { user_id: u64, team_id: u32, path: String }",
      "pub struct State0 { pub pool: Pool, pub config: ::std::sync::Arc<Config>, pub name: "
      "&'static str, pub retries: u32, pub label: String, }",
      "pub struct Ctx0 { pub state: State<AppState>, pub pool: Extension<Pool>, pub config: "
      "Option<Extension<Config>>, pub user: Result<Extension<User>, MissingExtension>, pub "
      "label: Extension<Label>, }"};
  static const zelk::Macro kMacros[] = {zelk::Macro::FromRef, zelk::Macro::FromRequest,
                                        zelk::Macro::FromRequest, zelk::Macro::TypedPath};
  const int which = std::atoi(argv[1]);
  const int runs = std::atoi(argv[2]);
  if (which < 0 || which > 5 || runs < 0) return 2;
  zelk::TokenBuffer input;
  const auto span = [](std::uint32_t begin, std::uint32_t) { return begin + 1; };
  if (!zelk::lex(kSources[which], span, input).ok()) return 3;
  std::size_t tokens = 0;
  for (int i = 0; i < runs; ++i) {
    if (which == 4) {
      tokens += run_abi(kAbiFromRef, input);
    } else if (which == 5) {
      tokens += run_abi(kAbiFromRequestParts, input);
    } else {
      tokens += zelk::expand_with(kMacros[which], input, 0).tokens.size();
    }
  }
  return runs > 0 && tokens == 0 ? 4 : 0;
}
