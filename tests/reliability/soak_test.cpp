// Levels played to their end by the real game's scripted player (--play-level), with merges: in
// the sanitizer build this is the soak under AddressSanitizer and UndefinedBehaviorSanitizer.
// TENHEAP_SOAK_LEVELS=all plays the 101 levels 0 to 100; by default every tenth and the second
// tutorial.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/reliability/game_process.h"

namespace th::test {
namespace {

namespace fs = std::filesystem;

TEST(reliability_Soak, LevelsPlayToTheirEndWithMerges) {
    ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
    const char* env = std::getenv("TENHEAP_SOAK_LEVELS");
    std::vector<int> levels;
    for (int n = 0; n <= 100; ++n)
        if ((env && std::strcmp(env, "all") == 0) || n % 10 == 0 || n == 3) levels.push_back(n);
    std::string tmpl = (fs::temp_directory_path() / "tenheap-soak-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    int merged = 0, cleared = 0;
    for (int n : levels) {
        std::string out, err;
        const int status =
            runGame({"--play-level", std::to_string(n), "--save-dir", tmpl}, err, &out);
        EXPECT_EQ(status, 0) << "level " << n << ":\n" << out << err;
        EXPECT_NE(out.find("level " + std::to_string(n) + " started"), std::string::npos)
            << "level " << n << ":\n"
            << out << err;
        if (out.find("merged") != std::string::npos) ++merged;
        if (out.find("level cleared") != std::string::npos) ++cleared;
    }
    std::printf("%zu levels played: %d with merges, %d cleared\n", levels.size(), merged, cleared);
    // Merges happen in most levels; the tutorials and a level whose time runs out first may have
    // none.
    EXPECT_GE(merged * 10, static_cast<int>(levels.size()) * 8);
    fs::remove_all(tmpl);
}

}  // namespace
}  // namespace th::test
