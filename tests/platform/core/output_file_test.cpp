/*
 * Checks that a file is replaced whole or left alone: a good write swaps in the new text, a failed
 * one keeps the old text and gives the reason. The fixture hands out an empty folder and counts
 * its entries afterwards, so a temporary left behind would show.
 */
#include "platform/core/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/support/text_file.h"

namespace th {
namespace {

namespace fs = std::filesystem;
using test::readText;

class OutputFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps runs at the same time apart. The folder is cleared first, as an
        // earlier process may have had the same id.
        dir = fs::temp_directory_path() / ("tenheap_output_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Only the named files, no temporary left behind.
    size_t entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
    }
    fs::path dir;
};

TEST_F(OutputFile, ReplacesTheFileWholeAndThroughALinkTheFileItLeadsTo) {
    std::string error;
    ASSERT_TRUE(writeOutputFile(dir / "a.json", "old", error)) << error;
    ASSERT_TRUE(writeOutputFile(dir / "a.json", "new text", error)) << error;
    EXPECT_EQ(readText(dir / "a.json"), "new text");
    // A relative link target is resolved from the link's own folder, so this leads to a.json
    // beside it.
    fs::create_symlink("a.json", dir / "link.json");
    ASSERT_TRUE(writeOutputFile(dir / "link.json", "through the link", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
    EXPECT_EQ(readText(dir / "a.json"), "through the link");
    EXPECT_EQ(entries(), 2u);
}

// A full disk: the old file stays as it was, and the failure is reported.
TEST_F(OutputFile, AWriteThatDoesNotFitLeavesTheOldFileAndSaysWhy) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "needs a file size limit (setrlimit) and /dev/full; node has neither";
#endif
    std::string error;
    ASSERT_TRUE(writeOutputFile(dir / "a.json", "old", error));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Past the limit the system sends SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with EFBIG instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit drops, so it can be raised again without privileges.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = writeOutputFile(dir / "a.json", std::string(5000, 'x'), error);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write " + (dir / "a.json").string() + ": File too large"),
              std::string::npos)
        << error;
    EXPECT_EQ(readText(dir / "a.json"), "old");
    EXPECT_EQ(entries(), 1u);

    EXPECT_FALSE(writeOutputFile("/dev/full", "x", error));
    EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
    EXPECT_FALSE(writeOutputFile(dir / "missing" / "a.json", "x", error));
    EXPECT_TRUE(writeOutputFile("/dev/null", "x", error)) << error;
}

}  // namespace
}  // namespace th
