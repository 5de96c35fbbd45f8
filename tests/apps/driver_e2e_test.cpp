// End to end: the real executable in drive mode on the test scene, driven by
// tools/driver_client.py.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/game_timeout.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kRepo = fs::path(TENHEAP_ASSETS_DIR).parent_path();
const fs::path kBinary = fs::path(TENHEAP_BINARY_DIR) / "apps/tenheap";

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

struct Session {
    std::string out;  // everything tenheap wrote on stdout, as the client printed it
    int status = -1;
    std::vector<json> answers;
};

class DriverEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("python3 -c pass") != 0) GTEST_SKIP() << "python3 is not available";
        ASSERT_TRUE(fs::exists(kBinary))
            << kBinary << " is missing: build the tenheap target first";
        dir = fs::temp_directory_path() /
              ("tenheap_driver_e2e_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Sends `requests` (one per line) to a fresh game with an empty save folder.
    // `env`: variables for the game's process, e.g. to turn the leak checker off for a windowed
    // game (the OpenGL driver unloads at window close and its leftovers cannot be named).
    Session drive(const std::string& requests, const std::string& extraArgs = "",
                  const std::string& env = "", const std::string& scene = "test_scene.json") {
        const fs::path file = dir / "requests.jsonl";
        std::ofstream(file) << requests;
        fs::remove_all(dir / "save");
        const std::string command =
            th::test::kGameTimeout + env + "python3 " + quoted(kRepo / "tools/driver_client.py") +
            " --binary " + quoted(kBinary) + " run " + quoted(file) + " -- --seed 7 --save-dir " +
            quoted(dir / "save") + " --scene " + quoted(kRepo / "assets/scenes" / scene) + " " +
            extraArgs + " 2>" + quoted(dir / "stderr.txt");
        Session run;
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return run;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) run.out.append(buf, n);
        run.status = pclose(pipe);
        for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
             start = end + 1) {
            // Every line on stdout must be an answer: nothing else is written there.
            const json a = json::parse(run.out.substr(start, end - start), nullptr, false);
            EXPECT_TRUE(a.is_object()) << "not an answer: " << run.out.substr(start, end - start);
            run.answers.push_back(a);
        }
        return run;
    }

    fs::path dir;
};

// Press the piece "6" of family 1, carry it over the slot area, let it go, and let it settle.
const char* const kDragSession = R"({"id": 1, "cmd": "find", "tag": "Number"}
{"id": 2, "cmd": "pointer", "action": "down", "object": "Heap/F1_6"}
{"id": 3, "cmd": "advance", "frames": 5}
{"id": 4, "cmd": "pointer", "action": "move", "object": "SlotArea"}
{"id": 5, "cmd": "advance", "seconds": 1}
{"id": 6, "cmd": "pointer", "action": "up"}
{"id": 7, "cmd": "advance", "seconds": 1.5}
{"id": 8, "cmd": "get", "object": "Slots/Slot1", "component": "Slot"}
{"id": 9, "cmd": "get", "object": "SlotArea", "field": "modelID"}
{"id": 10, "cmd": "find", "path": "Heap/F1_6"}
{"id": 11, "cmd": "find", "path": "Slots/Slot1"}
{"id": 12, "cmd": "log"}
{"id": 13, "cmd": "haptics"}
{"id": 14, "cmd": "quit"}
)";

TEST_F(DriverEndToEnd, DragsAPieceOntoTheSlotAreaAndReadsTheSlotRecordAndTheLog) {
    const Session run = drive(kDragSession);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.answers.size(), 14u) << run.out;
    for (size_t i = 0; i < run.answers.size(); ++i) {
        EXPECT_EQ(run.answers[i]["id"], i + 1);
        EXPECT_EQ(run.answers[i]["ok"], true) << run.answers[i];
    }

    const json& pieces = run.answers[0]["objects"];
    EXPECT_EQ(pieces.size(), 9u);
    const auto six = std::find_if(pieces.begin(), pieces.end(),
                                  [](const json& p) { return p["path"] == "Heap/F1_6"; });
    ASSERT_NE(six, pieces.end());
    EXPECT_EQ((*six)["layer"], 7);

    const json& slot = run.answers[7]["fields"];
    EXPECT_EQ(slot["isFull"], true);
    EXPECT_EQ(slot["thisSlotsObject"], "Heap/F1_6");
    EXPECT_EQ(run.answers[8]["value"], 1);  // the piece's family became the current one
    const json& placed = run.answers[9]["objects"][0];
    EXPECT_EQ(placed["id"], (*six)["id"]);
    const json& slot1 = run.answers[10]["objects"][0];
    for (size_t axis : {0u, 2u})  // moved onto the first slot
        EXPECT_NEAR(placed["position"][axis].get<float>(), slot1["position"][axis].get<float>(),
                    0.05f);

    const json& lines = run.answers[11]["lines"];
    const auto chosen = std::find(lines.begin(), lines.end(), "1");
    ASSERT_NE(chosen, lines.end()) << lines;
    EXPECT_NE(std::find(chosen, lines.end(), "model aynı bir şey yap"), lines.end()) << lines;
    EXPECT_EQ(run.answers[11]["next"], lines.size());
    EXPECT_EQ(run.answers[12]["played"], json({"light", "light"}));  // the press and the release
}

TEST_F(DriverEndToEnd, MalformedLinesAndUnknownNamesAreAnsweredAndTheGameGoesOn) {
    const Session run = drive(R"({"cmd": "advance", "frames": 2
{"cmd": "get", "object": "Slots/Slot1", "component": "Slot", "field": "isEmpty"}
{"cmd": "get", "object": "Slots/Slot9", "component": "Slot", "field": "isFull"}
{"cmd": "call", "object": "SlotArea", "component": "SlotManager", "op": "Merge"}
{"cmd": "advance", "frames": 2}
{"cmd": "quit"}
)");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.answers.size(), 6u) << run.out;
    const char* errors[] = {"malformed request line", "unknown field \"isEmpty\" on Slot",
                            "no object at path \"Slots/Slot9\"",
                            "SlotManager has no operation \"Merge\""};
    for (size_t i = 0; i < std::size(errors); ++i)
        EXPECT_NE(run.answers[i].value("error", "").find(errors[i]), std::string::npos)
            << run.answers[i];
    EXPECT_EQ(run.answers[4]["frame"], 2);
    EXPECT_EQ(run.answers[5]["ok"], true);
}

TEST_F(DriverEndToEnd, TwoRunsWithTheSameSeedAndRequestsAnswerByteForByte) {
    const Session first = drive(kDragSession);
    // The second run also echoes the debug log, which must go to stderr and leave stdout alone.
    const Session second = drive(kDragSession, "--verbose");
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(second.status, 0);
    ASSERT_EQ(first.answers.size(), 14u);
    EXPECT_EQ(first.out, second.out);
}

// In a window the game still moves only by requests: the answers are those of a headless run, and
// a screenshot shows the frame the requests reached.
TEST_F(DriverEndToEnd, AWindowShowsTheSameGameAndTakesScreenshots) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    const Session headless = drive(kDragSession);
    const fs::path shot = dir / "shot.png";
    // The session ends with its quit request: the screenshot goes just before it.
    std::string session = kDragSession;
    const size_t lastLine = session.rfind('\n', session.size() - 2) + 1;
    session.insert(lastLine, R"({"cmd": "screenshot", "path": ")" + shot.string() + "\"}\n");
    const Session windowed = drive(
        session, "--window", "env ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ");
    ASSERT_EQ(windowed.status, 0);
    ASSERT_EQ(windowed.answers.size(), headless.answers.size() + 1);
    const size_t n = headless.answers.size();
    for (size_t i = 0; i + 1 < n; ++i) EXPECT_EQ(windowed.answers[i], headless.answers[i]) << i;
    EXPECT_EQ(windowed.answers[n - 1]["ok"], true) << windowed.answers[n - 1].dump();
    EXPECT_EQ(windowed.answers[n], headless.answers[n - 1]);
    EXPECT_GT(fs::file_size(shot), 1000u);
}

// The game scene played through its buttons: Play starts the level, the pause button opens the
// pause panel, and a press on a piece through that panel grabs nothing. Headless and in a window
// the same presses give the same answers.
const char* const kButtonSession =
    R"({"id": 1, "cmd": "pointer", "action": "down", "object": "Canvas/MainMenu/PlayButton"}
{"id": 2, "cmd": "advance", "frames": 2}
{"id": 3, "cmd": "pointer", "action": "up"}
{"id": 4, "cmd": "advance", "seconds": 1.5}
{"id": 5, "cmd": "ui", "object": "Canvas/MainMenu"}
{"id": 6, "cmd": "pointer", "action": "down", "object": "Canvas/Hud/PauseButton"}
{"id": 7, "cmd": "advance", "frames": 2}
{"id": 8, "cmd": "pointer", "action": "up"}
{"id": 9, "cmd": "advance", "seconds": 0.5}
{"id": 10, "cmd": "ui", "object": "Canvas/PauseMenu"}
{"id": 11, "cmd": "pointer", "action": "down", "object": {"tag": "Number"}}
{"id": 12, "cmd": "advance", "frames": 5}
{"id": 13, "cmd": "get", "object": {"tag": "Number"}, "component": "DragVelocity", "field": "isBeingDragged"}
{"id": 14, "cmd": "pointer", "action": "up"}
{"id": 15, "cmd": "advance", "frames": 2}
{"id": 16, "cmd": "haptics"}
{"id": 17, "cmd": "analytics"}
{"id": 18, "cmd": "quit"}
)";

TEST_F(DriverEndToEnd, ButtonsAnswerThePointerHeadlessAndInAWindowAlike) {
    const Session headless = drive(kButtonSession, "--headless", "", "game.json");
    ASSERT_EQ(headless.status, 0) << headless.out;
    ASSERT_EQ(headless.answers.size(), 18u) << headless.out;
    for (const json& a : headless.answers) EXPECT_EQ(a["ok"], true) << a;
    EXPECT_EQ(headless.answers[4]["active"], false);  // Play left the main menu
    EXPECT_EQ(headless.answers[9]["active"], true);   // the pause button opened the panel
    EXPECT_EQ(headless.answers[12]["value"], false);  // the piece under the panel was not taken
    EXPECT_EQ(headless.answers[16]["events"][0]["name"], "game_started");

    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    const Session windowed =
        drive(kButtonSession, "--window",
              "env ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ", "game.json");
    ASSERT_EQ(windowed.status, 0);
    EXPECT_EQ(windowed.out, headless.out);
}

}  // namespace
