// A world on a calendar the test sets, with the meta-game components on one object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/game_types.h"
#include "game/meta/daily_challenges.h"
#include "game/meta/player_records.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th::testing {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;
// 2027-03-10 00:00 UTC.
constexpr int64_t kMarch10 = 1804636800;

// Starts at noon UTC, so a test can move some hours either way and stay on the same day.
struct MetaFixture {
    World world;
    FixedCalendar* calendar = nullptr;
    ObjectRef meta;

    MetaFixture() {
        registerGameTypes(world.types());
        auto c = std::make_unique<FixedCalendar>(kMarch10 + 12 * kHour);
        // Taken before the move: the world then owns the calendar, and this pointer stays usable
        // only while the world keeps it.
        calendar = c.get();
        world.setCalendar(std::move(c));
        meta = world.scene().create("Meta");
    }

    std::vector<Ref<Text>> labels(const std::string& name, int n) {
        std::vector<Ref<Text>> out;
        for (int i = 0; i < n; ++i)
            out.emplace_back(&world.scene().create(name + std::to_string(i))->add<Text>());
        return out;
    }
    void tell(PlayEvent e) { tellMeta(meta, e); }
    // The level is left 0, as a merge does not say where it was made.
    void merge(int multiplier) { tell({PlayEvent::Kind::Merge, 0, multiplier}); }
    // Both times are in seconds: what was left on the clock and what the clear took.
    void clear(int level, float left, float taken) {
        tell({PlayEvent::Kind::LevelCleared, level, 0, left, taken});
    }
};

}  // namespace th::testing
