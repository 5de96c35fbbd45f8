/*
 * Tests the sinks for haptics, analytics and debug lines. The recording sinks keep what they were
 * given, and a cursor that since() moves on lets a reader fetch just the new entries. The JSON
 * lines sink is checked through a real file in a fresh temporary folder, and the debug line buffer
 * through the order it returns after wrapping.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/sinks/analytics.h"
#include "platform/sinks/debug_lines.h"
#include "platform/sinks/haptics.h"

namespace th {
namespace {

namespace fs = std::filesystem;

TEST(sinks_Haptics, NamesRoundTrip) {
    const std::vector<std::pair<HapticType, const char*>> table = {
        {HapticType::Selection, "selection"}, {HapticType::Success, "success"},
        {HapticType::Warning, "warning"},     {HapticType::Failure, "failure"},
        {HapticType::LightImpact, "light"},   {HapticType::MediumImpact, "medium"},
        {HapticType::HeavyImpact, "heavy"},   {HapticType::RigidImpact, "rigid"},
        {HapticType::SoftImpact, "soft"},
    };
    for (const auto& [type, name] : table) {
        EXPECT_STREQ(hapticName(type), name);
        EXPECT_EQ(parseHaptic(name), type) << name;
    }
    // Near misses show that parsing is exact: case counts, the enumerator's own name is no alias,
    // and a trailing space is not trimmed.
    for (const char* bad : {"", "Light", "lightimpact", "soft "}) {
        EXPECT_EQ(parseHaptic(bad), std::nullopt) << bad;
    }
}

TEST(sinks_Haptics, RecordingCursor) {
    RecordingHaptics rec;
    rec.play(HapticType::Success);
    size_t cursor = 0;
    // since() reads from the cursor and stores the new end in the same variable, so repeating the
    // call returns nothing until something else is played.
    EXPECT_EQ(rec.since(cursor, &cursor), std::vector<HapticType>{HapticType::Success});
    EXPECT_EQ(cursor, 1u);
    EXPECT_TRUE(rec.since(cursor, &cursor).empty());

    rec.play(HapticType::LightImpact);
    rec.play(HapticType::LightImpact);
    rec.clear();
    rec.play(HapticType::Failure);
    // Cursors taken before clear() still count from the same origin.
    EXPECT_EQ(rec.since(cursor, &cursor), std::vector<HapticType>{HapticType::Failure});
    // The cursor counts plays, not kept entries: Success is 1, the two LightImpacts are 2 and 3,
    // Failure is 4, although clear() left only Failure to read.
    EXPECT_EQ(cursor, 4u);
    EXPECT_EQ(rec.since(0), std::vector<HapticType>{HapticType::Failure});
}

// What reaches the device behind the calm filter, asked for at the given times.
TEST(sinks_Haptics, CalmDropsWeakerOrEqualWhilePlaying) {
    struct Ask {
        double at;
        HapticType type;
        bool reaches;
    };
    using H = HapticType;
    // Taking the lengths from the patterns keeps the times below in step with them. The row 0.01 s
    // after HeavyImpact asks while that pattern plays, so it has to last longer than 0.01 s.
    const double warn = hapticPattern(H::Warning).seconds;
    const std::vector<Ask> asks = {
        {0.0, H::Warning, true},
        {0.0, H::Warning, false},             // the same, at once: the rejected piece's burst
        {warn * 0.9, H::Warning, false},      // still within the first one's length
        {warn * 0.9, H::Selection, false},    // weaker
        {warn * 0.95, H::HeavyImpact, true},  // stronger: replaces it
        {warn * 0.95 + 0.01, H::Warning, false},
        {warn * 0.95 + hapticPattern(H::HeavyImpact).seconds, H::Warning, true},  // heavy is over
    };
    double now = 0.0;
    auto device = std::make_unique<RecordingHaptics>();
    // Taken before the move: calm then owns the recorder, but the object stays where it is, so rec
    // can be read for as long as calm lives.
    RecordingHaptics& rec = *device;
    // The clock reads now by reference, so assigning now in the loop is what moves time for the
    // filter.
    CalmHaptics calm(std::move(device), [&now] { return now; });
    std::vector<HapticType> expected;
    for (const Ask& a : asks) {
        now = a.at;
        calm.play(a.type);
        if (a.reaches) expected.push_back(a.type);
    }
    EXPECT_EQ(rec.since(0), expected);

    calm.setEnabled(false);
    // Moves on in time so that a pattern still playing cannot be the reason why Success is held
    // back.
    now += 10.0;
    calm.play(H::Success);
    EXPECT_EQ(rec.since(0).size(), expected.size()) << "haptics off reach nothing";
}

TEST(sinks_Analytics, RecordingCursor) {
    RecordingAnalytics rec;
    rec.gameStarted("Level 1");
    size_t cursor = 0;
    EXPECT_EQ(rec.since(cursor, &cursor),
              (std::vector<AnalyticsEvent>{{"game_started", "Level 1", false, 0}}));
    rec.gameFinished(true, 120, "Level 1");
    EXPECT_EQ(rec.since(cursor, &cursor),
              (std::vector<AnalyticsEvent>{{"game_finished", "Level 1", true, 120}}));
    EXPECT_EQ(cursor, 2u);
    EXPECT_EQ(rec.since(0).size(), 2u);
}

// Suite names start with the folder name so that `ctest -R sinks` selects them.
class sinks_JsonLines : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters in place, so it needs a writable
        // string, and dir can be set only afterwards.
        std::string tmpl = (fs::temp_directory_path() / "tenheap-sinks-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<nlohmann::json> readLines() {
        std::ifstream in(dir / "analytics.jsonl");
        std::vector<nlohmann::json> out;
        // parse throws on a line that is not complete JSON, so a half-written event fails the
        // test.
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }

    fs::path dir;
    Log log;
};

TEST_F(sinks_JsonLines, AppendsOneFlushedObjectPerEvent) {
    {
        JsonLinesAnalytics sink(dir / "analytics.jsonl", log);
        sink.gameStarted("Level \"1\"");
        // Read while the sink is open: each event must already be on disk.
        ASSERT_EQ(readLines().size(), 1u);
    }
    {
        // Opening the same path again must append: the line from the first sink has to stay in
        // front of the two written here.
        JsonLinesAnalytics sink(dir / "analytics.jsonl", log);
        sink.gameFinished(false, -3, "Level \"1\"");
        // The byte 0xff cannot occur in UTF-8. The event is still written, with the replacement
        // character U+FFFD (bytes ef bf bd) in its place.
        sink.gameStarted("bad \xff utf8");
    }
    const auto lines = readLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "game_started");
    EXPECT_EQ(lines[0]["level"], "Level \"1\"");
    EXPECT_FALSE(lines[0].contains("score"));
    EXPECT_EQ(lines[1]["event"], "game_finished");
    EXPECT_EQ(lines[1]["completed"], false);
    EXPECT_EQ(lines[1]["score"], -3);
    EXPECT_EQ(lines[2]["level"], "bad \xef\xbf\xbd utf8");
    for (const auto& j : lines) EXPECT_TRUE(j["time"].is_string());
    // Nothing may be logged along the way, not even for the replaced byte.
    EXPECT_EQ(log.cursor(), 0u);
}

TEST_F(sinks_JsonLines, UnopenableFileLogsOnceAndDrops) {
    // A plain file where a folder is needed makes the path impossible to create, even for root,
    // whom permission bits would not stop.
    std::ofstream(dir / "plain-file") << "x";
    JsonLinesAnalytics sink(dir / "plain-file" / "save" / "analytics.jsonl", log);
    EXPECT_FALSE(sink.writing());
    sink.gameStarted("Level 1");
    sink.gameFinished(true, 1, "Level 1");
    // Two events were dropped, yet the log holds one line, so the failure is reported once and not
    // per event.
    ASSERT_EQ(log.cursor(), 1u);
    EXPECT_TRUE(log.contains((dir / "plain-file" / "save" / "analytics.jsonl").string()));
}

TEST(sinks_DebugLines, KeepsNewestInOrderAcrossWrap) {
    DebugLines lines(4);
    // The duration serves as a serial number, which lets the checks see which lines were kept and
    // in what order.
    auto draw = [&](int from, int to) {
        for (int i = from; i < to; ++i) lines.draw(Vec3(0.0f), Vec3(1.0f), Vec4(1.0f), float(i));
    };
    auto durations = [&] {
        std::vector<float> out;
        for (const DebugLine& l : lines.lines()) out.push_back(l.duration);
        return out;
    };
    draw(0, 3);
    EXPECT_EQ(durations(), (std::vector<float>{0, 1, 2}));
    draw(3, 9);
    // Nine lines have gone into four slots by now, so 0 to 4 are overwritten and 5 to 8 remain,
    // oldest first.
    EXPECT_EQ(durations(), (std::vector<float>{5, 6, 7, 8}));
    // Reading reorders the ring; later draws must still replace the oldest.
    draw(9, 11);
    EXPECT_EQ(durations(), (std::vector<float>{7, 8, 9, 10}));
    lines.clear();
    draw(11, 12);
    EXPECT_EQ(durations(), (std::vector<float>{11}));
}

}  // namespace
}  // namespace th
