#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/prefs/pref_store.h"

namespace colony {
namespace {

// Game code reads several keys every frame, so reads must stay cheap.
void BM_PrefStoreGetInt(benchmark::State& state) {
  auto store = PrefStore::open_in_memory();
  for (int i = 0; i < 16; ++i) store->set_int("key" + std::to_string(i), i);
  for (auto _ : state) benchmark::DoNotOptimize(store->get_int("key7"));
}
BENCHMARK(BM_PrefStoreGetInt);

// A durable write on a real file: one synced commit per call.
void BM_PrefStoreSetIntDurable(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "colony_bench_prefs_XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  {
    auto store = PrefStore::open(std::filesystem::path(folder) / "prefs.sqlite");
    int32_t value = 0;
    for (auto _ : state) store->set_int("coins", ++value);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PrefStoreSetIntDurable)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace colony
