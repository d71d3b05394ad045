// Runs one derive of the core a given number of times on a fixed input, for
// instruction counts under cachegrind: the difference between two counts
// divided by the difference in runs is the cost of one derive, with lexing
// and start-up taken out. The inputs are those of expand_bench.cpp.
//
// usage: zelk_derive_count WHICH RUNS   (WHICH: 0 FromRef, 1 FromRequest of
// 5 fields, 2 FromRequest via, 3 TypedPath of 3 captures)
#include <cstdlib>
#include <memory>

#include "lexer/lexer.hpp"
#include "lib/frame.hpp"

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
      "struct FilePath { user_id: u64, team_id: u32, path: String }"};
  static const zelk::Macro kMacros[] = {zelk::Macro::FromRef, zelk::Macro::FromRequest,
                                        zelk::Macro::FromRequest, zelk::Macro::TypedPath};
  const int which = std::atoi(argv[1]);
  const int runs = std::atoi(argv[2]);
  if (which < 0 || which > 3 || runs < 0) return 2;
  auto input = std::make_shared<zelk::TokenBuffer>();
  const auto span = [](std::uint32_t begin, std::uint32_t) { return begin + 1; };
  if (!zelk::lex(kSources[which], span, *input).ok()) return 3;
  std::size_t tokens = 0;
  for (int i = 0; i < runs; ++i)
    tokens += zelk::expand_with(kMacros[which], *input, 0).tokens.size();
  return runs > 0 && tokens == 0 ? 4 : 0;
}
