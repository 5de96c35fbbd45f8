// Object pools authored under "pools" in scene files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/particles/particle_effect.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

using namespace th;

namespace {

const Quat kIdentity(1, 0, 0, 0);

// Looks only at the scene's roots, so a template nested under another object is not found. The
// first match in root order wins, and null comes back when none fits.
ObjectRef templateNamed(World& world, std::string_view name) {
    for (ObjectRef r : world.scene().roots())
        if (r && r->isTemplate() && r->name() == name) return r;
    return nullptr;
}

}  // namespace

// A pool may name templates from any file of the load, before or after they are written, and
// the files of one load add to the same pool.
TEST(ScenePools, PoolsServeTemplatesAcrossIncludedFiles) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "scene_pools";
    // The folder name is fixed, so files left by a run that stopped before the cleanup at the end
    // would still be here.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Sparks is pooled here but defined in effects.json, which also adds Glow to the same pool.
    // The stream is a temporary, so the file is closed at the end of the statement, before
    // loadScene reads it.
    std::ofstream(dir / "main.json") << R"({
        "pools": { "Particles": ["template:Sparks"] },
        "include": ["effects.json"],
        "objects": [{ "name": "Camera" }]
    })";
    std::ofstream(dir / "effects.json") << R"({
        "pools": { "Particles": ["template:Glow"], "Flashes": ["template:Sparks"] },
        "templates": [
            { "name": "Sparks", "components": { "ParticleEffect": { "burstCount": 7 } } },
            { "name": "Glow" }
        ]
    })";
    World world;
    ASSERT_TRUE(loadScene(world, dir / "main.json")) << world.log().since(0).back();
    const ObjectRef sparks = templateNamed(world, "Sparks");
    const ObjectRef glow = templateNamed(world, "Glow");
    ObjectPool& pools = world.pools();
    EXPECT_TRUE(pools.serves("Particles", sparks));
    EXPECT_TRUE(pools.serves("Particles", glow));
    EXPECT_TRUE(pools.serves("Flashes", sparks));
    // Lists merge by pool name: effects.json adds Glow to Particles but leaves it out of Flashes,
    // and that difference must survive the load.
    EXPECT_FALSE(pools.serves("Flashes", glow));

    ObjectRef e = pools.spawn("Particles", sparks, {0, 1, 0}, kIdentity);
    ASSERT_TRUE(e);
    world.frame(1.0f / 60.0f);
    // The 7 is the burstCount from effects.json, so the spawned object must carry the template's
    // component settings and have emitted the burst within the one frame.
    EXPECT_EQ(e->get<ParticleEffect>()->liveCount(), 7u);
    std::filesystem::remove_all(dir);
}

// Sparks is a valid template in each case, which leaves the pools value as the sole reason to
// fail. A row passes when the load is refused, logs one line made of file, path and message, and
// leaves the world empty.
TEST(ScenePools, BadPoolsNameTheFileAndPathAndDefineNothing) {
    struct Case {
        const char* what;
        const char* pools;
        const char* path;
        const char* expect;
    };
    // The "not a template" row starts with a valid reference, so its path has to carry index 1,
    // not 0.
    const Case cases[] = {
        {"not an object", R"(["template:Sparks"])", "pools",
         "expected an object of pool names, each with a list of templates, got an array of 1 "
         "value"},
        {"not a list", R"({"Particles": "template:Sparks"})", "pools.Particles",
         "expected a list of templates such as [\"template:Sparks\"], got \"template:Sparks\""},
        {"not a template", R"({"Particles": ["template:Sparks", "Sparks"]})", "pools.Particles[1]",
         "expected a template reference such as \"template:Sparks\", got \"Sparks\""},
        {"not a string", R"({"Particles": [3]})", "pools.Particles[0]",
         "expected a template reference such as \"template:Sparks\", got 3"},
        {"unknown template", R"({"Particles": ["template:Sprks"]})", "pools.Particles[0]",
         "dangling reference \"template:Sprks\": there is no template named \"Sprks\""},
        {"relative path", R"({"Particles": ["template:./Sparks"]})", "pools.Particles[0]",
         "\"template:./Sparks\": expected a path from a template's root, such as "
         "\"template:Sparks\""},
        {"pool twice", R"({"Particles": [], "Particles": []})", "pools.Particles", "given twice"},
        {"empty name", R"({"": []})", "pools", "a pool needs a non-empty name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        const std::string text = std::string(R"({"pools": )") + c.pools + R"(,
            "templates": [{ "name": "Sparks" }]})";
        EXPECT_FALSE(loadSceneFromString(world, text, "fx.json"));
        const std::vector<std::string> lines = world.log().since(0);
        // Stops the test on a mismatch, because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], std::string("fx.json: ") + c.path + ": " + c.expect);
        EXPECT_FALSE(world.pools().has("Particles"));
        // Templates count too: the valid Sparks must not stay behind after the refused load.
        EXPECT_EQ(world.scene().objectCount(), 0u);
    }

    // Good pools in a load that fails elsewhere are not defined either.
    World world;
    EXPECT_FALSE(loadSceneFromString(world, R"({"pools": {"Particles": ["template:Sparks"]},
        "templates": [{ "name": "Sparks", "layer": 99 }]})",
                                     "fx.json"));
    EXPECT_FALSE(world.pools().has("Particles"));
}
