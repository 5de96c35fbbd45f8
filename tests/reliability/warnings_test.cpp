// The real executable says what keeps progress from being saved, on stderr in every mode and in
// the driver's info, and refuses script files it cannot read whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/reliability/game_process.h"

namespace th::test {
namespace {

namespace fs = std::filesystem;

class reliability_Warnings : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
        std::string tmpl = (fs::temp_directory_path() / "tenheap-warn-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> args(const fs::path& save, std::vector<std::string> more) const {
        std::vector<std::string> a = {"--headless", "--save-dir", save.string(), "--scene",
                                      (kRepo / "assets/scenes/test_scene.json").string()};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }

    fs::path dir;
};

TEST_F(reliability_Warnings, APlainRunPrintsWhyProgressIsNotSaved) {
    std::ofstream(dir / "plain") << "x";
    struct Case {
        fs::path save;
        std::vector<std::string> more;
        int status;
        const char* stderrPart;
    };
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
    const auto set = first.request(R"({"cmd": "store", "set": {"Level": 9}})");
    ASSERT_TRUE(set && (*set)["saved"] == true) << (set ? set->dump() : "no answer");

    GameProcess second(args(save, {"--drive"}), dir / "second.txt");
    const auto info = second.request(R"({"cmd": "info"})");
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["warnings"],
              nlohmann::json({"Progress cannot be saved: another game is running"}));
    EXPECT_EQ((*info)["store"]["persistent"], false);
    EXPECT_EQ((*info)["store"]["problem"], "another game is running");
    const auto write = second.request(R"({"cmd": "store", "set": {"Level": 1}, "key": "Level"})");
    ASSERT_TRUE(write);
    EXPECT_EQ((*write)["saved"], false);
    second.request(R"({"cmd": "quit"})");
    second.wait();
    first.request(R"({"cmd": "quit"})");
    first.wait();

    std::ifstream in(dir / "second.txt");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(err.find("tenheap: warning: settings store: another game is using the save folder"),
              std::string::npos)
        << err;
    GameProcess check(args(save, {"--drive"}), dir / "check.txt");
    const auto level = check.request(R"({"cmd": "store", "key": "Level"})");
    ASSERT_TRUE(level);
    EXPECT_EQ((*level)["value"], 9);
}

}  // namespace
}  // namespace th::test
