// Settings store costs per item: a read, a write that changes nothing, a durable write.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/store/settings_store.h"

namespace {

namespace fs = std::filesystem;

// A fresh store in its own /tmp folder, removed afterwards.
class TempStore {
  public:
    TempStore() {
        char tmpl[] = "/tmp/tenheap-bench-store-XXXXXX";
        // mkdtemp writes the unique suffix into its argument, so the template must be a writable
        // array. On failure it returns null and folder_ stays empty.
        if (mkdtemp(tmpl)) folder_ = tmpl;
        store_ = th::SettingsStore::open(folder_, log_);
        // BM_WriteUnchanged relies on "Coin" starting at 1, and BM_ReadExisting on "Diamond" being
        // present.
        for (const char* key : {"Level", "Coin", "Diamond", "Freeze", "Magnet"})
            store_.setInt(key, 1);
    }
    ~TempStore() {
        // Replacing the store first lets go of the one opened on the folder before that folder is
        // deleted.
        store_ = th::SettingsStore::inMemory();
        fs::remove_all(folder_);
    }
    th::SettingsStore& store() { return store_; }
    bool persistent() const { return store_.persistent(); }

  private:
    fs::path folder_;
    th::Log log_;
    th::SettingsStore store_ = th::SettingsStore::inMemory();
};

void BM_ReadExisting(benchmark::State& state) {
    TempStore t;
    for (auto _ : state) benchmark::DoNotOptimize(t.store().getInt("Diamond"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadExisting);

void BM_WriteUnchanged(benchmark::State& state) {
    TempStore t;
    for (auto _ : state) t.store().setInt("Coin", 1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteUnchanged);

void BM_WriteChangedDurable(benchmark::State& state) {
    TempStore t;
    if (!t.persistent()) {
        state.SkipWithError("store is not persistent");
        return;
    }
    int value = 0;
    for (auto _ : state) {
        // The toggle writes 3, 2, 3, 2 and so on, which differs from the seeded 1 and from the
        // previous write, so no iteration falls into the unchanged case.
        value ^= 1;
        t.store().setInt("Coin", value + 2);
    }
    state.SetItemsProcessed(state.iterations());
}
// Waiting for the disk uses little CPU time, so wall time is what shows the cost.
BENCHMARK(BM_WriteChangedDurable)->UseRealTime();

}  // namespace
