// A world with a level root, a clock and piece templates made in code, for the level tests.
#pragma once

#include <string>
#include <vector>

#include "game/game_types.h"
#include "game/level/level_settings.h"
#include "game/level/timer.h"
#include "game/pieces/number.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th::testing {

struct LevelFixture {
    World world;
    ObjectRef root;
    ObjectRef clock;
    LevelSettings* settings = nullptr;
    Timer* timer = nullptr;
    Text* levelLabel = nullptr;

    explicit LevelFixture(uint64_t seed = 1) : world(WorldOptions{.seed = seed}) {
        registerGameTypes(world);
        Scene& s = world.scene();
        root = s.create("LevelRoot");
        settings = &root->add<LevelSettings>();
        ObjectRef label = s.create("LevelLabel");
        levelLabel = &label->add<Text>();
        clock = s.create("Clock");
        timer = &clock->add<Timer>();
        timer->levelText = Ref<Text>(levelLabel);
        timer->levelSettings = root;
        settings->timer = clock;
    }

    // Templates of one family: entry v is a piece of value v (entry 0 is none).
    std::vector<ObjectRef> family(int modelID) {
        std::vector<ObjectRef> models(10);
        for (int v = 1; v <= 9; ++v) {
            models[v] = world.scene().createTemplate("F" + std::to_string(modelID) + "_" +
                                                     std::to_string(v));
            models[v]->setTag("Number");
            auto& n = models[v]->add<Number>();
            n.numberValue = v;
            n.modelID = modelID;
        }
        return models;
    }

    LevelSettings::ModelGroup group(int modelID, int combinations) {
        return {"family " + std::to_string(modelID), combinations, family(modelID)};
    }

    // Makes `level` the level on the clock's label, with the given definition.
    void defineLevel(int level, float seconds, std::vector<LevelSettings::ModelGroup> groups) {
        if (settings->perLevelOptions.size() <= static_cast<size_t>(level))
            settings->perLevelOptions.resize(level + 1);
        settings->perLevelOptions[level] = {"test", seconds, std::move(groups)};
        levelLabel->text = std::to_string(level);
    }
};

}  // namespace th::testing
