// Scene file loading: a scene of 500 objects (50 rows of a parent and 9 tiles), each with a mesh
// and a tile component holding numbers, a vector, a list and references (many of them forward).
// Goal: under 20 ms per load.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/scenefile/scene_file.h"
#include "platform/visual/mesh_renderer.h"
#include "platform/world/world.h"

namespace {

// Times two directions of the scene format: parsing a generated JSON text into a world, and
// turning loaded Tile components back into JSON. The generator writes one object per tile, and its
// component keys must match the names that describe registers. Both benchmarks add the Tile type
// to their world before they load, and build the text outside the timed loop. The load benchmark
// also empties the scene between iterations with the timer paused.
class Tile : public th::ComponentOf<Tile> {
  public:
    int value = 0;
    float weight = 1.0f;
    th::Vec3 offset{0.0f};
    std::string label;
    th::ObjectRef next;
    th::Ref<Tile> partner;
    std::vector<th::ObjectRef> neighbours;
    static const th::TypeInfo& Type() {
        static const th::TypeInfo t = th::makeTypeInfo<Tile>("Tile");
        return t;
    }
    static void describe(th::TypeBuilder<Tile>& t) {
        t.field("value", &Tile::value)
            .field("weight", &Tile::weight)
            .field("offset", &Tile::offset)
            .field("label", &Tile::label)
            .field("next", &Tile::next)
            .field("partner", &Tile::partner)
            .field("neighbours", &Tile::neighbours);
    }
};

std::string tile(int row, int col) {
    // The row wraps, so tile(3, 4) points to "Row4/Tile4", which comes later in the text, while
    // row 49 points back to Row0. The same path fills both next and partner, one read as an object
    // reference and the other as a typed component reference.
    const std::string next = "Row" + std::to_string((row + 1) % 50) + "/Tile" + std::to_string(col);
    return R"({"name": "Tile)" + std::to_string(col) + R"(", "position": [)" + std::to_string(col) +
           R"(, 0, 0], "components": {"MeshRenderer": {"mesh": "Digit", "digit": )" +
           std::to_string(col % 9 + 1) + R"(, "color": [0.9, 0.4, 0.3, 1], "pattern": "Stripes"},
            "Tile": {"value": )" +
           std::to_string(row * 10 + col) +
           R"(, "weight": 0.5, "offset": [0, 0.25, 0], "label": "t", "next": ")" + next +
           R"(", "partner": ")" + next + R"(", "neighbours": ["..", "../Tile)" +
           std::to_string((col + 1) % 9) + R"("]}}})";
}

std::string scene500() {
    std::string s = R"({"objects": [)";
    for (int row = 0; row < 50; ++row) {
        s += std::string(row ? "," : "") + R"({"name": "Row)" + std::to_string(row) +
             R"(", "position": [0, 0, )" + std::to_string(row) +
             R"(], "components": {"MeshRenderer": {"mesh": "Plane"}}, "children": [)";
        // The comma goes before every element except the first, since JSON allows no trailing
        // comma. One parent and 9 tiles in each of 50 rows give the 500 objects reported by the
        // counter below.
        for (int col = 0; col < 9; ++col) s += (col ? "," : "") + tile(row, col);
        s += "]}";
    }
    return s + "]}";
}

void BM_LoadScene500Objects(benchmark::State& state) {
    th::World world;
    world.types().add(Tile::Type());
    const std::string text = scene500();
    for (auto _ : state) {
        if (!th::loadSceneFromString(world, text, "bench.json")) {
            state.SkipWithError(world.log().since(0).back().c_str());
            break;
        }
        state.PauseTiming();
        // The roots are held in a local vector, so destroying them does not disturb the list being
        // walked.
        const std::vector<th::ObjectRef> roots = world.scene().roots();
        for (const th::ObjectRef& r : roots) world.scene().destroyImmediate(r);
        state.ResumeTiming();
    }
    state.counters["objects"] = 500;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadScene500Objects)->Unit(benchmark::kMillisecond);

void BM_FieldsToJson(benchmark::State& state) {
    th::World world;
    world.types().add(Tile::Type());
    th::loadSceneFromString(world, scene500(), "bench.json");
    const std::vector<th::Component*> tiles = world.scene().componentsOfType(Tile::Type());
    for (auto _ : state)
        for (const th::Component* c : tiles) benchmark::DoNotOptimize(th::fieldsToJson(*c));
    // One item is one component written out; 50 rows of 9 tiles give 450 per iteration.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tiles.size()));
}
BENCHMARK(BM_FieldsToJson)->Unit(benchmark::kMicrosecond);

}  // namespace
