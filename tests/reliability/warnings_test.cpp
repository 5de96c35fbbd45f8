// The real executable says what keeps progress from being saved, on stderr in every mode and in
// the driver's info, and refuses script files it cannot read whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/reliability/game_process.h"
#include "tests/support/png.h"

namespace th::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own fresh temporary folder, so save folders, logs and screenshots of one test
// cannot reach another.
class reliability_Warnings : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
        std::string tmpl = (fs::temp_directory_path() / "tenheap-warn-XXXXXX").string();
        // mkdtemp replaces the X's inside tmpl itself, so dir may take the path only after this
        // call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Puts the options common to these runs first and the test's own after them; the caller picks
    // the save folder, which decides whether progress can be kept.
    std::vector<std::string> args(const fs::path& save, std::vector<std::string> more) const {
        std::vector<std::string> a = {"--headless", "--save-dir", save.string(), "--scene",
                                      (kRepo / "assets/scenes/test_scene.json").string()};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }

    fs::path dir;
};

TEST_F(reliability_Warnings, APlainRunPrintsWhyProgressIsNotSaved) {
    // The temporary stream closes at the end of this statement, leaving a regular file. No folder
    // can be created beneath it, which makes the first case's save path unusable.
    std::ofstream(dir / "plain") << "x";
    struct Case {
        fs::path save;
        std::vector<std::string> more;
        int status;
        const char* stderrPart;
    };
    // An unusable save folder only warns, so the run still ends with 0. /dev/zero has no end and
    // is no regular file, so the script is refused with status 2.
    const Case cases[] = {
        {dir / "plain" / "save",
         {"--frames", "1"},
         0,
         "tenheap: warning: settings store: cannot create save folder"},
        {dir / "save",
         {"--script", "/dev/zero"},
         2,
         "/dev/zero: cannot read the input script: not a regular file"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(runGame(args(c.save, c.more), err), c.status) << err;
        EXPECT_NE(err.find(c.stderrPart), std::string::npos) << err;
    }
}

// A second game on a save folder in use reads the progress and keeps its changes to itself.
TEST_F(reliability_Warnings, ASecondGameOnTheFolderSaysSoAndWritesNothing) {
    const fs::path save = dir / "save";
    GameProcess first(args(save, {"--drive"}), dir / "first.txt");
    ASSERT_TRUE(first.started());
    // Waiting for this answer means the first game has the store open and 9 saved before the
    // second one starts.
    const auto set = first.request(R"({"cmd": "store", "set": {"Level": 9}})");
    ASSERT_TRUE(set && (*set)["saved"] == true) << (set ? set->dump() : "no answer");

    GameProcess second(args(save, {"--drive"}), dir / "second.txt");
    const auto info = second.request(R"({"cmd": "info"})");
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["warnings"],
              nlohmann::json({"Progress cannot be saved: another game is running"}));
    EXPECT_EQ((*info)["store"]["persistent"], false);
    EXPECT_EQ((*info)["store"]["problem"], "another game is running");
    // The value differs from the first game's 9, so the final read can tell whose write reached
    // the folder.
    const auto write = second.request(R"({"cmd": "store", "set": {"Level": 1}, "key": "Level"})");
    ASSERT_TRUE(write);
    EXPECT_EQ((*write)["saved"], false);
    second.request(R"({"cmd": "quit"})");
    // The second game must have ended before its output file is read, and the first before a third
    // game opens the folder.
    second.wait();
    first.request(R"({"cmd": "quit"})");
    first.wait();

    std::ifstream in(dir / "second.txt");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(err.find("tenheap: warning: settings store: another game is using the save folder"),
              std::string::npos)
        << err;
    // A new process has only the folder to read from, so a 9 here comes from what was saved, not
    // from a running game's memory.
    GameProcess check(args(save, {"--drive"}), dir / "check.txt");
    const auto level = check.request(R"({"cmd": "store", "key": "Level"})");
    ASSERT_TRUE(level);
    EXPECT_EQ((*level)["value"], 9);
}

// The player sees it too: a banner across the top of the window.
TEST_F(reliability_Warnings, TheWindowShowsABannerWhileProgressCannotBeSaved) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    std::ofstream(dir / "plain") << "x";
    // Returns the colour at the top-left corner of a screenshot of the first frames.
    const auto topLeft = [&](const fs::path& save) -> std::vector<int> {
        const fs::path png = dir / "shot.png";
        // Without this, a second run that wrote no picture would be judged by the first run's.
        fs::remove(png);
        std::string err;
        // Closing the window unloads the OpenGL driver, whose leftovers a leak check cannot name.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // A copy is needed because setenv below may invalidate the pointer getenv returned.
        const std::string saved = asan ? asan : "";
        // Options are joined with a colon: "a=1" becomes "a=1:detect_leaks=0", and an unset
        // variable gives just "detect_leaks=0".
        setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
        const int status =
            runGame(args(save, {"--window", "--screenshot", png.string(), "--frames", "2"}), err);
        // A variable that was unset is removed again rather than left empty.
        if (asan)
            setenv("ASAN_OPTIONS", saved.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
        EXPECT_EQ(status, 0) << err;
        const std::optional<Png> shot = Png::load(png);
        // The empty result fails the size checks below before any colour is indexed.
        if (!shot) return {};
        // Four pixels in from the top-left corner.
        const Rgb c = shot->at({4.0f, static_cast<float>(shot->height - 5)});
        return {static_cast<int>(c.r), static_cast<int>(c.g), static_cast<int>(c.b)};
    };
    const std::vector<int> banner = topLeft(dir / "plain" / "save");
    const std::vector<int> plain = topLeft(dir / "save");
    ASSERT_EQ(banner.size(), 3u);
    ASSERT_EQ(plain.size(), 3u);
    // Red must stand out: white fails because its green and blue are above 80. The plain run shows
    // that the scene itself is not red there.
    EXPECT_TRUE(banner[0] > 100 && banner[1] < 80 && banner[2] < 80)
        << banner[0] << " " << banner[1] << " " << banner[2];
    EXPECT_FALSE(plain[0] > 100 && plain[1] < 80 && plain[2] < 80)
        << plain[0] << " " << plain[1] << " " << plain[2];
}

}  // namespace
}  // namespace th::test
