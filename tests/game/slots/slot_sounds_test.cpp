// What a player hears while playing the slots: read from the world's sound recorder.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/audio/game_sounds.h"
#include "game/slots/test_play.h"

namespace th::test {
namespace {

size_t count(const std::vector<SoundId>& played, SoundId s) {
    return static_cast<size_t>(std::count(played.begin(), played.end(), s));
}

// 7 into the first slot, 5 beside it (not ten), then a piece of another family thrown back.
std::vector<SoundId> playNotTenAndRefusal(bool soundOn) {
    Play p;
    EXPECT_TRUE(p.loaded);
    auto& rec = static_cast<RecordingSounds&>(p.w.sounds());
    p.w.sounds().setEnabled(soundOn);
    const size_t cursor = rec.cursor();
    p.dropOverSlots(p.ref("Heap/F1_7"));
    p.dropOverSlots(p.ref("Heap/F1_5"));
    p.w.run(0.5f);
    p.dropOverSlots(p.ref("Heap/F2_9"));
    return rec.since(cursor);
}

TEST(SlotSounds, PickUpPlaceNotTenAndRefusalAreHeard) {
    const std::vector<SoundId> played = playNotTenAndRefusal(true);
    EXPECT_EQ(count(played, Sound::PickUp), 3u);
    EXPECT_EQ(count(played, Sound::Place), 2u);
    EXPECT_GE(count(played, Sound::NotTen), 1u);
    EXPECT_GE(count(played, Sound::Refuse), 1u);
    // Each sound follows its moment: the first piece is lifted before it is placed.
    EXPECT_EQ(played.front(), Sound::PickUp);
}

TEST(SlotSounds, AMergeIsHeardOnce) {
    Play p;
    ASSERT_TRUE(p.loaded);
    auto& rec = static_cast<RecordingSounds&>(p.w.sounds());
    p.dropOverSlots(p.ref("Heap/F1_4"));
    const size_t cursor = rec.cursor();
    p.dropOverSlots(p.ref("Heap/F1_6"));
    p.w.run(2.0f);
    const std::vector<SoundId> played = rec.since(cursor);
    for (SoundId s : {Sound::Particles, Sound::TenModel, Sound::Doors})
        EXPECT_EQ(count(played, s), 1u) << s;
    EXPECT_EQ(count(played, Sound::Refuse) + count(played, Sound::NotTen), 0u);
}

TEST(SlotSounds, NothingIsHeardWithSoundOff) {
    EXPECT_TRUE(playNotTenAndRefusal(false).empty());
}

}  // namespace
}  // namespace th::test
