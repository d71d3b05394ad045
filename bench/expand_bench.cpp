// Cost of one derive inside the core: parsing the item and writing the
// implementation, from the flat token buffer the bridge hands over to the one
// it takes back. Lexing the source is outside the measured loop, as rustc
// does that part.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "lexer/lexer.hpp"
#include "lib/frame.hpp"

namespace {

std::shared_ptr<const zelk::TokenBuffer> lex_item(const std::string& source) {
  auto buf = std::make_shared<zelk::TokenBuffer>();
  zelk::Status st = zelk::lex(
      source, [](std::uint32_t begin, std::uint32_t) { return begin + 1; }, *buf);
  if (!st.ok()) std::abort();
  return buf;
}

void run(benchmark::State& state, zelk::Macro macro, const std::string& source) {
  const auto input = lex_item(source);
  std::size_t tokens = 0;
  for (auto _ : state) {
    zelk::Expansion e = zelk::expand_with(macro, *input, 0);
    if (!e.ok) state.SkipWithError("derive failed");
    tokens = e.tokens.size();
    benchmark::DoNotOptimize(e.tokens.tokens.data());
  }
  state.counters["out_tokens"] = static_cast<double>(tokens);
}

const std::string kFromRef =
    "pub struct AppState { pool: Pool, name: &'static str, config: std::sync::Arc<Config>, "
    "cache: Cache<String, Vec<u8>>, #[from_ref(skip)] inner: Inner }";

const std::string kFromRequest =
    "struct Params { #[from_request(via(Extension))] user: User, state: State<AppState>, "
    "query: Option<Query<Search>>, page: Result<Path<u32>, PathRejection>, body: Json<Payload> }";

const std::string kFromRequestVia =
    "#[from_request(via(Json), rejection(ApiError))] struct Payload { name: String, tags: "
    "Vec<String> }";

const std::string kTypedPath =
    "#[typed_path(\"/users/:user_id/teams/:team_id/files/*path\", rejection(NotFound))] "
    "struct FilePath { user_id: u64, team_id: u32, path: String }";

void BM_FromRef(benchmark::State& s) {
  run(s, zelk::Macro::FromRef, kFromRef);
}
void BM_FromRequestFields(benchmark::State& s) {
  run(s, zelk::Macro::FromRequest, kFromRequest);
}
void BM_FromRequestVia(benchmark::State& s) {
  run(s, zelk::Macro::FromRequest, kFromRequestVia);
}
void BM_TypedPath(benchmark::State& s) {
  run(s, zelk::Macro::TypedPath, kTypedPath);
}

BENCHMARK(BM_FromRef);
BENCHMARK(BM_FromRequestFields);
BENCHMARK(BM_FromRequestVia);
BENCHMARK(BM_TypedPath);

}  // namespace

BENCHMARK_MAIN();
