// End to end on the real executable: its command line, record and replay, and --verify-levels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/game_timeout.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRepo = fs::path(TENHEAP_ASSETS_DIR).parent_path();
const fs::path kBinary = fs::path(TENHEAP_BINARY_DIR) / "apps/tenheap";

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

class App : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBinary))
            << kBinary << " is missing: build the tenheap target first";
        dir = fs::temp_directory_path() /
              ("tenheap_session_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs tenheap with `args` (shell words) and standard input from `input` when given.
    Outcome tenheap(const std::string& args, const std::string& input = "") {
        std::string command = th::test::kGameTimeout + std::string("'") + kBinary.string() + "' " +
                              args + " >'" + (dir / "out").string() + "' 2>'" +
                              (dir / "err").string() + "'";
        if (!input.empty()) {
            std::ofstream(dir / "in") << input;
            command += " <'" + (dir / "in").string() + "'";
        }
        Outcome r;
        const int raw = std::system(command.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readFile(dir / "out");
        r.err = readFile(dir / "err");
        return r;
    }

    // A copy of the authored scenes that a test may change.
    fs::path copyScenes() {
        const fs::path to = dir / "scenes";
        fs::create_directories(to);
        for (const auto& f : fs::directory_iterator(kRepo / "assets/scenes"))
            fs::copy_file(f.path(), to / f.path().filename());
        return to;
    }

    fs::path dir;
};

TEST_F(App, BadOptionsGetOneLineNamingTheFlag) {
    struct Case {
        std::string args, message;
    };
    const Case cases[] = {
        {"--seed x", "tenheap: --seed expects a non-negative integer, got \"x\"\n"},
        {"--seed", "tenheap: --seed needs a non-negative integer\n"},
        {"--frames -1", "tenheap: --frames expects a non-negative integer, got \"-1\"\n"},
        {"--seconds soon", "tenheap: --seconds expects a non-negative number, got \"soon\"\n"},
        {"--scene ''", "tenheap: --scene needs a non-empty path\n"},
        {"--bogus", "tenheap: unknown option \"--bogus\" (see --help)\n"},
        {"--pace brisk",
         "tenheap: --pace expects slow, typical or fast (or a list: slow,fast), got \"brisk\"\n"},
        {"--verify-levels 9-3",
         "tenheap: --verify-levels expects a level or a range FIRST-LAST, got \"9-3\"\n"},
        {"--runs 0", "tenheap: --runs expects a positive integer, got \"0\"\n"},
        {"--replay '" + (kRepo / "README.md").string() + "'",
         "tenheap: " + (kRepo / "README.md").string() + ":1: not a JSON object\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = tenheap(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
    }
    const Outcome help = tenheap("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* flag :
         {"--verify-levels", "--record", "--replay", "--pace", "--play-level", "--version"})
        EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
    const Outcome version = tenheap("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tenheap ", 0), 0u) << version.out;
}

// The first tutorial level driven like a player: play, two drags onto the slots, pause, resume.
const char* kTutorialSession = R"({"cmd": "advance", "frames": 150}
{"cmd": "click", "object": "Canvas/MainMenu/PlayButton"}
{"cmd": "advance", "seconds": 2.5}
{"cmd": "pointer", "action": "down", "object": {"name": "Piece1_1"}}
{"cmd": "advance", "frames": 3}
{"cmd": "pointer", "action": "move", "object": "Slots/Slot2"}
{"cmd": "advance", "frames": 40}
{"cmd": "pointer", "action": "up"}
{"cmd": "advance", "seconds": 1}
{"cmd": "pointer", "action": "down", "object": {"name": "Piece1_9"}}
{"cmd": "advance", "frames": 3}
{"cmd": "pointer", "action": "move", "object": "Slots/Slot2"}
{"cmd": "advance", "frames": 40}
{"cmd": "pointer", "action": "up"}
{"cmd": "advance", "seconds": 2}
{"cmd": "pointer", "action": "down", "object": "Canvas/Hud/PauseButton"}
{"cmd": "advance", "frames": 2}
{"cmd": "pointer", "action": "up"}
{"cmd": "advance", "seconds": 1}
{"cmd": "pointer", "action": "down", "object": "Canvas/PauseMenu/ResumeButton"}
{"cmd": "advance", "frames": 2}
{"cmd": "pointer", "action": "up"}
{"cmd": "advance", "seconds": 1}
)";

TEST_F(App, ARecordedSessionReplaysToTheSameDigestsAndAChangedSceneStopsAtItsFirstFrame) {
    const fs::path scenes = copyScenes();
    const std::string common = "--scene '" + (scenes / "game.json").string() + "' --save-dir '" +
                               (dir / "save").string() + "'";
    const Outcome drive = tenheap(
        "--drive --headless " + common + " --record '" + (dir / "session.jsonl").string() + "'",
        kTutorialSession);
    ASSERT_EQ(drive.status, 0) << drive.err;
    const std::string recording = readFile(dir / "session.jsonl");
    EXPECT_NE(recording.find("\"e\":\"down\""), std::string::npos);
    EXPECT_NE(recording.find("\"request\":{\"cmd\":\"click\""), std::string::npos);

    const Outcome same = tenheap("--replay '" + (dir / "session.jsonl").string() + "'");
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_TRUE(std::regex_search(same.err, std::regex("all 1[0-9] digests match"))) << same.err;

    // The tutorial's 3 lies elsewhere: nothing shows it before the level starts at frame 151.
    const fs::path levels = scenes / "levels.json";
    const std::string before = readFile(levels);
    const std::string after =
        std::regex_replace(before, std::regex(R"(\[0\.0, 0\.22, 2\.2\])"), "[0.3, 0.22, 2.2]");
    ASSERT_NE(before, after);
    std::ofstream(levels) << after;
    const Outcome changed = tenheap("--replay '" + (dir / "session.jsonl").string() + "'");
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(changed.err.find("has changed since the recording"), std::string::npos)
        << changed.err;
    EXPECT_NE(changed.err.find("replay differs from the recording at frame 180 (3.00 s"),
              std::string::npos)
        << changed.err;
}

// A scripted headless session presses the Play button: the replay must hand the press to the
// widget first too (it once reached the scene behind it and parted at the next digest).
TEST_F(App, AHeadlessSessionPressingAWidgetReplaysToTheSameDigests) {
    std::ofstream(dir / "play.txt") << "1.00 down 360 486\n1.10 up\n";
    const std::string recording = (dir / "headless.jsonl").string();
    const Outcome run =
        tenheap("--headless --seconds 4 --script '" + (dir / "play.txt").string() +
                "' --save-dir '" + (dir / "save").string() + "' --record '" + recording + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(readFile(recording).find("\"uiHitTest\":true"), std::string::npos);
    const Outcome replay = tenheap("--replay '" + recording + "'");
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_NE(replay.err.find("all 4 digests match"), std::string::npos) << replay.err;
}

// The bot looks at the heap with rays between frames; a replay has no bot, so looking must not
// change the simulation (level 50 once parted from its recording after 11 s).
TEST_F(App, ABotSessionReplaysToTheSameDigests) {
    const std::string recording = (dir / "bot.jsonl").string();
    const Outcome play = tenheap("--play-level 50 --seed 1 --save-dir '" + (dir / "save").string() +
                                 "' --record '" + recording + "'");
    ASSERT_EQ(play.status, 0) << play.err;
    const Outcome replay = tenheap("--replay '" + recording + "'");
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_TRUE(std::regex_search(replay.err, std::regex("all [0-9]+ digests match")))
        << replay.err;
}

TEST_F(App, VerifyLevelsFailsOnALevelMadeTooShortAndNamesIt) {
    const fs::path scenes = copyScenes();
    const fs::path levels = scenes / "levels.json";
    const std::string text = readFile(levels);
    const auto at = text.find("// level 1\n");
    ASSERT_NE(at, std::string::npos);
    const std::string shortened =
        text.substr(0, at) + std::regex_replace(text.substr(at), std::regex(R"("timer": \d+)"),
                                                "\"timer\": 3",
                                                std::regex_constants::format_first_only);
    std::ofstream(levels) << shortened;
    const Outcome r =
        tenheap("--scene '" + (scenes / "game.json").string() +
                "' --verify-levels 1 --runs 2 --jobs 2 --json '" + (dir / "v.json").string() +
                "' --svg '" + (dir / "v.svg").string() + "'");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("level 1 misses its bar at the typical pace: cleared in 0 of 2 runs"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("verify: 2 of 2 runs"), std::string::npos) << r.err;
    EXPECT_NE(readFile(dir / "v.json").find("\"pass\": false"), std::string::npos);
    EXPECT_NE(readFile(dir / "v.svg").find("<polyline"), std::string::npos);
}

}  // namespace
