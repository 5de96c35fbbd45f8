/*
 * Drives SettingsStore against real SQLite files, each test in its own temporary folder that is
 * removed afterwards. A typical test writes through one store, lets it close at the end of a
 * scope, then opens the folder again or reads the raw bytes to see what reached the disk. The
 * closing matters, because a store that is still open keeps a second one from saving to the same
 * folder. Files that the store itself would not produce are built by direct SQLite calls or raw
 * byte writes. The fixture's log is shared by the stores a test opens through it, so its cursor
 * tells whether any of them complained. The last test covers how the save folder is chosen from a
 * flag and the environment.
 */
#include "platform/store/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace th {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so a comparison before and after a test is
// exact.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Builds a database file directly, bypassing the store, in rollback-journal mode.
void makeDb(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this helper only; the caller carries on after it.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases the buffer, and the database is closed
    // before the result is asserted, so a failing statement leaks neither.
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Reads the version through a separate read-only connection, so looking cannot change the file. A
// file whose version was never set gives 0, and -1 means that no row could be read.
int userVersion(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
    const int v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return v;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    // Directory iteration has no defined order, so the names are sorted to make them comparable
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Suite names start with the folder name so that `ctest -R store` selects them.
class store_Settings : public ::testing::Test {
  protected:
    // mkdtemp replaces the trailing X characters in place, so it needs the string's own writable
    // buffer, and the result is then read back from that same string.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tenheap-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        file = dir / "progress.sqlite";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Returns the store by value: in a statement such as open().getInt("Level") it is a temporary
    // that closes at the semicolon, leaving the folder free for the next open.
    SettingsStore open() { return SettingsStore::open(dir, log); }

    fs::path dir;
    fs::path file;
    Log log;
};

TEST_F(store_Settings, ValuesSurviveReopen) {
    // Listed in the order all() returns, sorted by key, so the vectors compare directly. The SQL
    // text used as a key must be stored as plain data, and the two integer limits must come back
    // unchanged.
    const std::vector<std::pair<std::string, int>> written = {
        {"", 5},       {"'); DROP TABLE settings; --", 3}, {"Coin", INT_MIN}, {"Diamond", INT_MAX},
        {"Level", 12},
    };
    {
        SettingsStore store = open();
        ASSERT_TRUE(store.persistent());
        // Written first so that the later 12 has to replace it: all() must show one Level entry,
        // not two.
        store.setInt("Level", 1);
        for (const auto& [key, value] : written) store.setInt(key, value);
        EXPECT_EQ(store.all(), written);
    }
    SettingsStore store = open();
    EXPECT_EQ(store.all(), written);
    EXPECT_TRUE(store.hasKey("Coin"));
    EXPECT_FALSE(store.hasKey("Magnet"));
    // A missing key gives the caller's fallback.
    EXPECT_EQ(store.getInt("Magnet", 4), 4);
    EXPECT_EQ(userVersion(file), SettingsStore::kSchemaVersion);
    // googletest evaluates the streamed part only when the check fails, so front() is not called
    // on an empty list here.
    EXPECT_EQ(log.cursor(), 0u) << log.since(0).front();
}

// Writes a value once, repeats it a hundred times and compares the files' size and time stamps as
// well as the commit counter; neither may move until the value really changes.
TEST_F(store_Settings, UnchangedWriteTouchesNoFile) {
    SettingsStore store = open();
    store.setInt("Coin", 10);
    ASSERT_EQ(store.commits(), 1u);

    // Size and modification time of the database and its write-ahead log.
    auto fileState = [&] {
        std::ostringstream out;
        for (const fs::path& p : {file, fs::path(file.string() + "-wal")}) {
            // The struct keyword is needed because the function stat hides the type of the same
            // name.
            struct stat st {};
            // A file that does not exist adds no line, so a log that appears or disappears also
            // changes the result.
            if (stat(p.c_str(), &st) == 0) {
                out << p << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.'
                    << st.st_mtim.tv_nsec << '\n';
            }
        }
        return out.str();
    };
    const std::string before = fileState();
    for (int i = 0; i < 100; ++i) store.setInt("Coin", 10);
    EXPECT_EQ(fileState(), before);
    EXPECT_EQ(store.commits(), 1u);

    store.setInt("Coin", 11);
    // Shows that the fingerprint does react to a real commit; without this the equality above
    // could hold for a reason unrelated to skipped writes.
    EXPECT_NE(fileState(), before);
    EXPECT_EQ(store.commits(), 2u);
}

// The child keeps writing increasing values and reports each one after setInt returns; it is
// killed mid-stream, so the kill may also land inside a commit.
TEST_F(store_Settings, KeepsAcknowledgedWriteAfterSigkill) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "needs a child process (fork) to kill; node has none";
#endif
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the read end closed here, the parent holds the only one, so if the parent dies the
        // child's next write fails instead of going on unheard.
        close(fds[0]);
        Log childLog;
        SettingsStore store = SettingsStore::open(dir, childLog);
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice. The differing codes show up in the parent's failure
        // message.
        if (!store.persistent()) _exit(2);
        for (int i = 1; i < 1000000; ++i) {
            store.setInt("Coin", i);
            // Reported only once setInt has returned, so a number in the pipe stands for a write
            // that the store has already accepted.
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
        }
        _exit(4);
    }
    // Must come before the read loop: while the parent kept its own write end open, read would
    // block forever after an early death of the child instead of returning 0.
    close(fds[1]);
    int acknowledged = 0;
    int value = 0;
    while (acknowledged < 20 && read(fds[0], &value, sizeof value) == sizeof value) {
        acknowledged = value;
    }
    kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child to be gone also makes sure its hold on the folder has ended before
    // this process opens the store.
    waitpid(child, &status, 0);
    close(fds[0]);
    // True only if the signal ended the child. If it left by itself, for example with 2 because
    // its store was not persistent, the exit code is printed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_EQ(acknowledged, 20);

    SettingsStore store = open();
    EXPECT_TRUE(store.persistent());
    // At least, not equal: the child runs on between the parent's twentieth read and the kill, so
    // later values may have been committed too.
    EXPECT_GE(store.getInt("Coin"), acknowledged);
    EXPECT_EQ(log.cursor(), 0u) << log.since(0).front();
}

// One session's Level must not be lost to another writing every frame.
TEST_F(store_Settings, ASecondGameOnTheFolderReadsTheProgressButWritesNothing) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP()
        << "flock() does nothing under node: a second store cannot tell the first is there";
#endif
    {
        // Stays open for the whole block, so the second store meets a folder that is in use.
        SettingsStore first = open();
        ASSERT_TRUE(first.setInt("Level", 9));
        Log secondLog;
        SettingsStore second = SettingsStore::open(dir, secondLog);
        EXPECT_FALSE(second.persistent());
        // The second store still loads what is saved; it loses only the ability to save.
        EXPECT_EQ(second.getInt("Level"), 9);
        ASSERT_EQ(secondLog.warnings().size(), 1u);
        EXPECT_EQ(secondLog.warnings()[0].banner,
                  "Progress cannot be saved: another game is running");
        EXPECT_NE(secondLog.warnings()[0].text.find(dir.string()), std::string::npos);
        // The false result says the value was not saved, yet the next line reads it back: it lives
        // in that store's memory until the store is gone.
        EXPECT_FALSE(second.setInt("Level", 1));
        EXPECT_EQ(second.getInt("Level"), 1);
        // The first store's saving is not disturbed by the second one having been opened.
        EXPECT_TRUE(first.setInt("Coin", 5));
    }
    SettingsStore again = open();
    EXPECT_TRUE(again.persistent());
    // Level is 9, not the 1 that the second store set, and Coin has the first store's 5.
    EXPECT_EQ(again.all(), (std::vector<std::pair<std::string, int>>{{"Coin", 5}, {"Level", 9}}));
}

// The page's second tab: the folder is writable, but another page of the game has it.
TEST_F(store_Settings, AFolderThatIsNotOursIsReadAndLeftAsItWas) {
    // The temporary store closes at the end of this statement, so nobody holds the folder below.
    // What keeps the next store from saving is the reason passed to open, not a lock.
    ASSERT_TRUE(open().setInt("Level", 9));
    {
        Log otherLog;
        SettingsStore other = SettingsStore::open(dir, otherLog, "the game is open in another tab");
        EXPECT_FALSE(other.persistent());
        // The reason passed in comes back unchanged from problem(), and the banner puts its own
        // words in front of it.
        EXPECT_EQ(other.problem(), "the game is open in another tab");
        ASSERT_EQ(otherLog.warnings().size(), 1u);
        EXPECT_EQ(otherLog.warnings()[0].banner,
                  "Progress cannot be saved: the game is open in another tab");
        EXPECT_EQ(other.getInt("Level"), 9);
        EXPECT_FALSE(other.setInt("Level", 1));
        EXPECT_EQ(other.getInt("Level"), 1);
    }
    SettingsStore again = open();
    EXPECT_EQ(again.getInt("Level"), 9);
    // An ordinary open of the same folder has no problem to report, so the reason belonged to that
    // one store and left no trace on disk.
    EXPECT_TRUE(again.problem().empty());
}

// Starts from a file with the right table but version 0, and expects the rows to be kept, the
// version raised and nothing logged.
TEST_F(store_Settings, MigratesUnversionedFile) {
    makeDb(file,
           "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
           "INSERT INTO settings VALUES('Level', 7), ('Freeze', 2);");
    ASSERT_EQ(userVersion(file), 0);
    {
        SettingsStore store = open();
        EXPECT_TRUE(store.persistent());
        // Freeze comes first although it was inserted second, because all() sorts by key.
        EXPECT_EQ(store.all(),
                  (std::vector<std::pair<std::string, int>>{{"Freeze", 2}, {"Level", 7}}));
        store.setInt("Level", 8);
    }
    EXPECT_EQ(userVersion(file), SettingsStore::kSchemaVersion);
    EXPECT_EQ(open().getInt("Level"), 8);
    EXPECT_EQ(log.cursor(), 0u) << log.since(0).front();
}

// The file carries version 3, more than the store understands. It must be neither read, changed
// nor moved aside, and the single log line has to name the file, both version numbers and the
// fallback to memory.
TEST_F(store_Settings, NewerFileIsLeftAloneAndStoreRunsInMemory) {
    makeDb(file,
           "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
           "INSERT INTO settings VALUES('Level', 40); PRAGMA user_version = 3;");
    const std::string bytes = readBytes(file);
    {
        SettingsStore store = open();
        EXPECT_FALSE(store.persistent());
        // The file says 40, but the fallback 1 is returned: nothing from the newer file is taken
        // over.
        EXPECT_EQ(store.getInt("Level", 1), 1);
        store.setInt("Level", 2);
        EXPECT_EQ(store.getInt("Level"), 2);
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing the binary contents.
    EXPECT_TRUE(readBytes(file) == bytes);
    // No write-ahead log and no moved-aside copy may remain, only the database and the lock file.
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"progress.lock", "progress.sqlite"}));
    ASSERT_EQ(log.cursor(), 1u);
    const std::string line = log.since(0).front();
    EXPECT_NE(line.find(file.string()), std::string::npos) << line;
    EXPECT_NE(line.find("version 3"), std::string::npos) << line;
    EXPECT_NE(line.find("version 2"), std::string::npos) << line;
    EXPECT_NE(line.find("memory"), std::string::npos) << line;
}

TEST_F(store_Settings, UnwritableFolderRunsInMemory) {
    // A folder cannot be created beneath a regular file whoever runs the test, whereas permission
    // bits would not stop root.
    writeBytes(dir / "plain-file", "x");
    const fs::path folder = dir / "plain-file" / "save";
    SettingsStore store = SettingsStore::open(folder, log);
    EXPECT_FALSE(store.persistent());
    store.setInt("Coin", 3);
    EXPECT_EQ(store.getInt("Coin"), 3);
    // Values held only in memory do not count as commits.
    EXPECT_EQ(store.commits(), 0u);
    ASSERT_EQ(log.cursor(), 1u);
    const std::string line = log.since(0).front();
    EXPECT_NE(line.find(folder.string()), std::string::npos) << line;
    EXPECT_NE(line.find("memory"), std::string::npos) << line;
}

// Produces the bytes of a genuine store file and removes the database again, so the caller can
// place an altered copy under the same name.
std::string validStoreBytes(const fs::path& folder) {
    Log log;
    {
        SettingsStore store = SettingsStore::open(folder, log);
        // Enough rows to span several pages, so that a cut removes table pages.
        for (int i = 0; i < 500; ++i) store.setInt("key-" + std::to_string(i), i);
    }
    // Read after the store has closed, since closing the last connection moves the contents of the
    // write-ahead log into the main file.
    std::string bytes = readBytes(folder / "progress.sqlite");
    fs::remove(folder / "progress.sqlite");
    return bytes;
}

// One kind of damage. The maker is a plain function pointer, so the lambdas in the table cannot
// capture and get the folder as an argument.
struct BadFile {
    const char* name;
    std::string (*make)(const fs::path& folder);  // returns the bytes to place as progress.sqlite
    const char* fault;                            // expected in the log line
};

// googletest finds this overload by argument lookup and shows the case name instead of the
// struct's raw bytes.
void PrintTo(const BadFile& f, std::ostream* os) {
    *os << f.name;
}

class store_BadFile : public store_Settings, public ::testing::WithParamInterface<BadFile> {};

// For each kind of damage the store must open empty and persistent, keep the rejected bytes under
// a new name, and say so in one log line that names the old path, the fault and the new path.
TEST_P(store_BadFile, IsMovedAsideIntactAndStoreStartsFresh) {
    const std::string bytes = GetParam().make(dir);
    // Some makers leave their own file at this path; truncating it gives every case the same
    // starting point.
    writeBytes(file, bytes);
    {
        SettingsStore store = open();
        EXPECT_TRUE(store.persistent());
        EXPECT_TRUE(store.all().empty());
        EXPECT_EQ(store.getInt("Level", 1), 1);
        store.setInt("Level", 2);
    }
    ASSERT_EQ(log.cursor(), 1u);
    const std::string line = log.since(0).front();
    EXPECT_NE(line.find(file.string()), std::string::npos) << line;
    EXPECT_NE(line.find(GetParam().fault), std::string::npos) << line;

    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().starts_with("progress.sqlite.bad-"))
            aside.push_back(e.path());
    }
    ASSERT_EQ(aside.size(), 1u) << ::testing::PrintToString(namesIn(dir));
    EXPECT_NE(line.find(aside[0].string()), std::string::npos) << line;
    EXPECT_TRUE(readBytes(aside[0]) == bytes);

    EXPECT_EQ(open().getInt("Level"), 2);
    // The count is still 1, so the replacement file was accepted without another complaint.
    EXPECT_EQ(log.cursor(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, store_BadFile,
    ::testing::Values(
        BadFile{"Garbage",
                [](const fs::path&) {
                    std::string s(6000, '\0');
                    // A fixed pattern, so each run tests the same bytes: 7, 138, 13 and so on. The
                    // length, 6000, is no multiple of 4096 either, but the expected fault is the
                    // missing database format.
                    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 131 + 7);
                    return s;
                },
                "not a database"},
        BadFile{"Truncated",
                [](const fs::path& folder) {
                    const std::string full = validStoreBytes(folder);
                    // The extra 100 guarantees a cut inside a page. Half of a file of whole pages
                    // leaves a remainder of 0 or 2048, so the result leaves 100 or 2148; five
                    // pages give 10240 + 100 = 10340, two pages and 2148 bytes.
                    return full.substr(0, full.size() / 2 + 100);
                },
                "not a whole number of 4096-byte pages"},
        BadFile{"WrongColumns",
                [](const fs::path& folder) {
                    makeDb(folder / "progress.sqlite",
                           "CREATE TABLE settings(name TEXT, amount INTEGER);"
                           "PRAGMA user_version = 1;");
                    return readBytes(folder / "progress.sqlite");
                },
                "columns (name TEXT, amount INTEGER)"},
        BadFile{"ForeignTable",
                [](const fs::path& folder) {
                    makeDb(folder / "progress.sqlite", "CREATE TABLE scores(x);");
                    return readBytes(folder / "progress.sqlite");
                },
                "unexpected table 'scores'"},
        BadFile{"TextValue",
                [](const fs::path& folder) {
                    // SQLite keeps text that does not look like a number as text even in an
                    // INTEGER column, so the columns look right and only the row gives the fault
                    // away.
                    makeDb(folder / "progress.sqlite",
                           "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER);"
                           "INSERT INTO settings VALUES('Coin', 'lots'); PRAGMA user_version = 1;");
                    return readBytes(folder / "progress.sqlite");
                },
                "row 'Coin'"}),
    [](const auto& info) { return std::string(info.param.name); });

// A log beside a rejected file holds part of its content; left in place, the fresh file's
// creation would discard it.
TEST_F(store_Settings, RejectedFileTakesItsLogAlong) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_exec(
            db, "PRAGMA journal_mode=WAL; CREATE TABLE scores(x); INSERT INTO scores VALUES(1);",
            nullptr, nullptr, nullptr);
        // Keep the commits in the log, as a crash would.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
    }
    const fs::path wal = file.string() + "-wal";
    const std::string mainBytes = readBytes(file);
    const std::string walBytes = readBytes(wal);
    // Checks the setup itself: with an empty log the comparison below would prove nothing.
    ASSERT_FALSE(walBytes.empty());
    {
        SettingsStore store = open();
        EXPECT_TRUE(store.persistent());
        store.setInt("Level", 3);
    }
    ASSERT_EQ(log.cursor(), 1u);
    const std::string line = log.since(0).front();
    EXPECT_NE(line.find("unexpected table 'scores'"), std::string::npos) << line;
    // Cuts the new path out of the log line, from the known prefix up to the closing quote. If the
    // prefix is absent, substr throws and the test fails here.
    const std::string aside = line.substr(line.find(file.string() + ".bad-"));
    const fs::path asideFile = aside.substr(0, aside.find('\''));
    EXPECT_TRUE(readBytes(asideFile) == mainBytes);
    // SQLite looks for a log under the database's name plus -wal, so the log has to follow the new
    // name to remain usable with its file.
    EXPECT_TRUE(readBytes(asideFile.string() + "-wal") == walBytes);
    EXPECT_EQ(open().getInt("Level"), 3);
    EXPECT_EQ(log.cursor(), 1u);
}

// Sets or unsets environment variables for one scope.
class EnvScope {
  public:
    // Remembers the present value before changing it, as a copy, because setenv may invalidate the
    // pointer from getenv. A null value removes the variable.
    void set(const char* name, const char* value) {
        if (const char* old = std::getenv(name)) {
            saved_.emplace_back(name, std::string(old));
        } else {
            saved_.emplace_back(name, std::nullopt);
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvScope() {
        // Newest first, so a name set twice ends at its oldest value: from a, setting b and then c
        // saves a and b, and undoing restores b, then a.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

  private:
    // nullopt marks a variable that did not exist, which is undone by removing it.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Each row leaves out one more source: the flag wins, then TENHEAP_SAVE_DIR, then XDG_DATA_HOME
// with tenheap added, then the home folder's .local/share/tenheap. A relative XDG_DATA_HOME is
// passed over.
TEST(store_SaveFolder, ResolutionOrder) {
    struct Case {
        const char* flag;
        const char* saveDir;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/flag", "/env", "/xdg", "/home/u", "/flag"},
        {nullptr, "/env", "/xdg", "/home/u", "/env"},
        {"", "/env", "/xdg", "/home/u", "/env"},
        {nullptr, "", "/xdg", "/home/u", "/xdg/tenheap"},
        {nullptr, nullptr, "/xdg", "/home/u", "/xdg/tenheap"},
        {nullptr, nullptr, "relative", "/home/u", "/home/u/.local/share/tenheap"},
        {nullptr, nullptr, "", "/home/u", "/home/u/.local/share/tenheap"},
        {nullptr, nullptr, nullptr, "/home/u", "/home/u/.local/share/tenheap"},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so one row's variables are restored before the next row sets its
        // own.
        EnvScope env;
        env.set("TENHEAP_SAVE_DIR", c.saveDir);
        env.set("XDG_DATA_HOME", c.xdg);
        env.set("HOME", c.home);
        EXPECT_EQ(defaultSaveFolder(c.flag), fs::path(c.expected))
            << "flag=" << (c.flag ? c.flag : "null") << " env=" << (c.saveDir ? c.saveDir : "null")
            << " xdg=" << (c.xdg ? c.xdg : "null");
    }
}

}  // namespace
}  // namespace th
