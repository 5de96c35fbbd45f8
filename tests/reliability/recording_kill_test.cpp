// A recorded session ended from outside: SIGKILL at a random moment leaves a recording that
// replays up to its last written line and says it was cut short; SIGTERM closes it properly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <thread>

#include "tests/reliability/game_process.h"
#include "tests/support/text_file.h"

namespace th::test {
namespace {

namespace fs = std::filesystem;

// The frame of the last complete line.
long lastFrame(const std::string& recording) {
    const size_t end = recording.rfind('\n');
    const std::string complete = recording.substr(0, end == std::string::npos ? 0 : end);
    const size_t from = complete.rfind('\n');
    std::smatch m;
    const std::string last = complete.substr(from == std::string::npos ? 0 : from + 1);
    return std::regex_search(last, m, std::regex(R"("f":(\d+))")) ? std::stol(m[1]) : -1;
}

class reliability_RecordingKill : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
        std::string tmpl = (fs::temp_directory_path() / "tenheap-reckill-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // A headless session that would run for a day of game time, ended by `signal`.
    void recordUntil(int signal, std::chrono::milliseconds after) {
        GameProcess game(
            {"--headless", "--seconds", "86400", "--save-dir", (dir / "save").string(), "--scene",
             (kRepo / "assets/scenes/test_scene.json").string(), "--record", recording().string()},
            dir / "record.err");
        ASSERT_TRUE(game.started());
        std::this_thread::sleep_for(after);
        game.kill(signal);
        game.wait();
    }
    fs::path recording() const { return dir / "session.jsonl"; }

    fs::path dir;
};

TEST_F(reliability_RecordingKill, ASigkilledSessionReplaysUpToItsLastLineAndSaysItWasCutShort) {
    std::mt19937 random(std::random_device{}());
    const auto after = std::chrono::milliseconds(1000 + random() % 1500);
    recordUntil(SIGKILL, after);
    const std::string text = readText(recording());
    const long frame = lastFrame(text);
    ASSERT_GT(frame, 0) << "killed after " << after.count() << " ms: nothing was written";
    std::string err;
    EXPECT_EQ(runGame({"--replay", recording().string()}, err), 3) << err;
    EXPECT_NE(err.find("cut short at frame " + std::to_string(frame)), std::string::npos)
        << "killed after " << after.count() << " ms\n"
        << err;
    EXPECT_NE(err.find("digests match"), std::string::npos) << err;
}

TEST_F(reliability_RecordingKill, ASigtermEndsTheRecordingWithItsEndLine) {
    recordUntil(SIGTERM, std::chrono::milliseconds(500));
    EXPECT_NE(readText(recording()).find("\"end\":true"), std::string::npos);
    EXPECT_NE(readText(dir / "record.err").find("stopped by SIGTERM"), std::string::npos);
    std::string err;
    EXPECT_EQ(runGame({"--replay", recording().string()}, err), 0) << err;
}

}  // namespace
}  // namespace th::test
