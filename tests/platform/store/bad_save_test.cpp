// Every way a save folder can be found damaged or unusable, as one table. Each row prepares the
// folder, then a child process (so that it may drop root's rights or meet a file size limit) opens
// the store, reports what it read and writes Level = 77; the parent then checks what is on disk.
// Under node, which has no processes, the rows that need neither run in the test itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/store/settings_store.h"

namespace th {
namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, int>;

// A file that does not exist reads as an empty string, which is what rows without a save file get
// as their "before" bytes.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ASSERT needs a function returning void, and a failure leaves only this function: the calling
// setup carries on. The message is copied before sqlite3_free releases it, and the database is
// closed before the check can return.
void sql(const fs::path& file, const std::string& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err);
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// A store written by the game; Coin goes first, so that its row sits at the very end of the page.
Values writeValid(const fs::path& dir) {
    const Values v = {{"Coin", 123456}, {"Level", 9}, {"Magnet", 2}};
    Log log;
    // The store is destroyed on return, so no store object is open when a caller cuts or edits the
    // file.
    SettingsStore s = SettingsStore::open(dir, log);
    for (const char* key : {"Coin", "Level", "Magnet"}) s.setInt(key, v.at(key));
    return v;
}

// Cuts the file to `size` bytes, or by one byte for 0.
Values cutTo(const fs::path& dir, std::uintmax_t size) {
    const Values v = writeValid(dir);
    const fs::path file = dir / "progress.sqlite";
    // The returned values are those written before the cut, not those that survive it; the test
    // needs them to spot a wrong value.
    fs::resize_file(file, size ? size : fs::file_size(file) - 1);
    return v;
}

// Joins the values in the map's key order, for example "Level=9,Magnet=2", so the expected strings
// in kRows have to be sorted by key.
std::string text(const Values& v) {
    std::string out;
    for (const auto& [k, value] : v)
        out += (out.empty() ? "" : ",") + k + "=" + std::to_string(value);
    return out;
}

// The first setInt fails in both full cases, and Level must still land once the limit is lifted.
// UntilNextWrite makes one more write that has to succeed; UntilExit leaves only the store's
// destruction to save it.
enum class FullDisk { No, UntilNextWrite, UntilExit };
// None claims just that nothing was set aside. The file may still be there and may have changed,
// as in OlderSchema.
enum class Original { Untouched, Aside, None };

// One damaged folder and what must come of it. setup is a plain function pointer, so the lambdas
// in the table cannot capture anything.
struct Row {
    const char* name;
    Values (*setup)(const fs::path& dir);  // returns the values it wrote
    const char* folder;                    // the save folder below the test folder ("" for itself)
    mode_t folderMode, fileMode;           // applied before the child runs; 0 leaves it
    FullDisk fullDisk;
    const char* values;  // what the store reads; null: any part of what was written
    const char* banner;  // part of the warning's banner; "" for no warning
    bool saved;          // what setInt answers
    bool landed;         // Level is 77 after a restart
    Original original;   // where the bytes of the file that was there are found
};

struct Report {
    Values values;
    std::string banner;
    bool saved = false;
};

// Opens, reads, writes, and says what happened.
std::string openReadWrite(const Row& row, const fs::path& folder) {
    // The report is three lines of text that parse() takes apart again: pairs such as "Coin=5
    // Level=9", the banner, and 0 or 1 for saved. Keys must therefore hold no spaces, and the
    // banner no line break.
    std::ostringstream out;
    Log log;
    SettingsStore store = SettingsStore::open(folder, log);
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    if (row.fullDisk != FullDisk::No) {
        rlimit none = unlimited;
        // Only the soft limit drops to 0. The hard limit stays, so the process may raise the soft
        // one again without root's rights. It happens after open(), so opening still has room to
        // write.
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    for (const auto& [k, v] : store.all()) out << k << '=' << v << ' ';
    out << '\n';
    // The values went out before this write, so the report shows what was read and not the 77. The
    // banner is taken after it, so it covers trouble in opening as well as in saving.
    const bool saved = store.setInt("Level", 77);
    out << (log.warnings().empty() ? "" : log.warnings().back().banner) << '\n' << saved;
    setrlimit(RLIMIT_FSIZE, &unlimited);
    if (row.fullDisk == FullDisk::UntilNextWrite && !store.setInt("Freeze", 1)) _exit(4);
    return out.str();
}

#ifndef __EMSCRIPTEN__
// Runs in the child: opens, reads, writes, says what happened on `fd`.
[[noreturn]] void child(const Row& row, const fs::path& folder, int fd) {
    // Root passes permission checks, so the read-only rows would prove nothing under it. The group
    // goes first, because after setuid the process may no longer change it.
    if (row.folderMode && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    // By default a write past the file size limit kills the process with this signal. Ignored, it
    // makes the write fail with an error that the store can report.
    signal(SIGXFSZ, SIG_IGN);
    const std::string s = openReadWrite(row, folder);
    // _exit skips exit handlers and the flushing of buffers copied from the parent, which would
    // otherwise run or print twice.
    _exit(write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size()) ? 0 : 5);
}
#endif

// Empty input gives no values, an empty banner and saved false, so a child that died early still
// yields a Report; runChild flags its exit status separately.
Report parse(const std::string& got) {
    Report r;
    std::istringstream in(got);
    std::string line;
    std::getline(in, line);
    std::istringstream pairs(line);
    for (std::string pair; pairs >> pair;)
        r.values[pair.substr(0, pair.find('='))] = std::stoi(pair.substr(pair.find('=') + 1));
    std::getline(in, r.banner);
    in >> r.saved;
    return r;
}

Report runChild(const Row& row, const fs::path& folder) {
#ifdef __EMSCRIPTEN__
    // No processes under node: the rows that need none run here.
    return parse(openReadWrite(row, folder));
#else
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Never returns, so everything below runs in the parent alone.
        child(row, folder, fds[1]);
    }
    // The parent has to close its own write end, or read() would never see the end of the data and
    // the loop would hang.
    close(fds[1]);
    std::string got;
    char buf[4096];
    // Reads to the end before waiting: a child blocked on a full pipe could not exit, and waitpid
    // would never return.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The child's exit codes tell the failures apart: 3 for dropping rights, 4 for the write after
    // the limit was lifted, 5 for an incomplete report.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return parse(got);
#endif
}

// CutByOneByte hits Coin, whose row ends the page, so two of three values stay. CutMidPage keeps
// 4096 + 1000 = 5096 bytes and leaves open which values survive, hence the null.
const Row kRows[] = {
    // name, setup, folder, folder mode, file mode, full disk,
    //   values read, banner, saved, landed, original
    // A cut tail: the row on the cut page no longer verifies, the others are kept.
    {"CutByOneByte", [](const fs::path& d) { return cutTo(d, 0); }, "", 0, 0, FullDisk::No,
     "Level=9,Magnet=2", "Saved progress was damaged: 2 values recovered", true, true,
     Original::Aside},
    {"CutMidPage", [](const fs::path& d) { return cutTo(d, 4096 + 1000); }, "", 0, 0, FullDisk::No,
     nullptr, "Saved progress was damaged", true, true, Original::Aside},
    {"CutToFirstPage", [](const fs::path& d) { return cutTo(d, 4096); }, "", 0, 0, FullDisk::No, "",
     "Saved progress was damaged: 0 values recovered", true, true, Original::Aside},
    {"ZeroBytes",
     [](const fs::path& d) {
         // SQLite takes an empty file for an empty database, so this counts as a fresh start
         // without a warning.
         std::ofstream(d / "progress.sqlite");
         return Values{};
     },
     "", 0, 0, FullDisk::No, "", "", true, true, Original::None},
    {"Garbage",
     [](const fs::path& d) {
         std::ofstream(d / "progress.sqlite") << std::string(5000, 'x');
         return Values{};
     },
     "", 0, 0, FullDisk::No, "", "could not be read and was set aside", true, true,
     Original::Aside},
    {"ForeignDatabase",
     [](const fs::path& d) {
         // A sound SQLite database, but without a settings table; it has to be treated like
         // Garbage, not filled with the game's own table.
         sql(d / "progress.sqlite",
             "CREATE TABLE scores(name, points); INSERT INTO scores VALUES('a', 1)");
         return Values{};
     },
     "", 0, 0, FullDisk::No, "", "could not be read and was set aside", true, true,
     Original::Aside},
    {"NewerSchema",
     [](const fs::path& d) {
         // The higher user_version must make the store refuse to write, so the bytes stay as they
         // are for the program that made them.
         sql(d / "progress.sqlite",
             "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER, crc INTEGER, extra); "
             "PRAGMA user_version = 3");
         return Values{};
     },
     "", 0, 0, FullDisk::No, "", "from a newer version of the game", false, false,
     Original::Untouched},
    {"OlderSchema",
     [](const fs::path& d) {
         // This table has no crc column, yet Coin must be read without a warning, and saving must
         // work with nothing set aside.
         sql(d / "progress.sqlite",
             "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT "
             "ROWID; INSERT INTO settings VALUES('Coin', 5); PRAGMA user_version = 1");
         return Values{{"Coin", 5}};
     },
     "", 0, 0, FullDisk::No, "Coin=5", "", true, true, Original::None},
    {"WrongValueType",
     [](const fs::path& d) {
         Values v = writeValid(d);
         sql(d / "progress.sqlite", "UPDATE settings SET value = 'lots' WHERE key = 'Coin'");
         return v;
     },
     "", 0, 0, FullDisk::No, "Level=9,Magnet=2", "Saved progress was damaged: 2 values recovered",
     true, true, Original::Aside},
    {"ValueChangedBehindTheStore",
     [](const fs::path& d) {
         Values v = writeValid(d);
         // Unlike 'lots', 999999 is a proper integer in an intact database, so only a check on the
         // row's content can reveal the change.
         sql(d / "progress.sqlite", "UPDATE settings SET value = 999999 WHERE key = 'Coin'");
         return v;
     },
     "", 0, 0, FullDisk::No, "Level=9,Magnet=2", "Saved progress was damaged: 2 values recovered",
     true, true, Original::Aside},
    {"JournalWithoutItsFile",
     [](const fs::path& d) {
         sql(d / "other.sqlite",
             "PRAGMA journal_mode=WAL; CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER); "
             "INSERT INTO settings VALUES('Coin', 1)");
         sqlite3* db = nullptr;
         sqlite3_open((d / "other.sqlite").c_str(), &db);
         // Closing the last connection normally merges the WAL into the database and deletes it.
         // This setting keeps the file, with Level = 50 still inside.
         sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
         sqlite3_exec(db, "INSERT INTO settings VALUES('Level', 50)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
         fs::rename(d / "other.sqlite-wal", d / "progress.sqlite-wal");
         fs::remove(d / "other.sqlite");
         // Returns no values on purpose: if the store took Coin or Level from the stray journal,
         // the test would reject it as never written.
         return Values{};
     },
     "", 0, 0, FullDisk::No, "", "", true, true, Original::None},
    {"ReadOnlyFile", [](const fs::path& d) { return writeValid(d); }, "", 0777, 0444, FullDisk::No,
     "Coin=123456,Level=9,Magnet=2", "Progress cannot be saved: the save file is read-only", false,
     false, Original::Untouched},
    {"ReadOnlyFolder", [](const fs::path& d) { return writeValid(d); }, "", 0555, 0644,
     FullDisk::No, "Coin=123456,Level=9,Magnet=2",
     "Progress cannot be saved: the save folder is read-only", false, false, Original::Untouched},
    {"FolderIsAFile",
     [](const fs::path& d) {
         // The row's folder is "plain/save", and a folder cannot be created below a regular file.
         std::ofstream(d / "plain") << "x";
         return Values{};
     },
     "plain/save", 0, 0, FullDisk::No, "",
     "Progress cannot be saved: cannot create the save folder", false, false, Original::None},
    {"DiskFullUntilTheNextWrite", [](const fs::path& d) { return writeValid(d); }, "", 0, 0,
     FullDisk::UntilNextWrite, "Coin=123456,Level=9,Magnet=2",
     "Progress cannot be saved: disk error", false, true, Original::None},
    {"DiskFullUntilExit", [](const fs::path& d) { return writeValid(d); }, "", 0, 0,
     FullDisk::UntilExit, "Coin=123456,Level=9,Magnet=2", "Progress cannot be saved: disk error",
     false, true, Original::None},
    {"DatabaseRefusesTheUpdate",
     [](const fs::path& d) {
         Values v = writeValid(d);
         // Reading still works here; the trigger aborts updates, and Level already has a row, so
         // changing it to 77 is refused.
         sql(d / "progress.sqlite",
             "CREATE TRIGGER refuse BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, "
             "'refused'); END");
         return v;
     },
     "", 0, 0, FullDisk::No, "Coin=123456,Level=9,Magnet=2", "Progress cannot be saved: ", false,
     false, Original::None},
};

// GoogleTest finds this by overload lookup; without it a failing row would be printed as raw
// bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class store_BadSave : public ::testing::TestWithParam<Row> {};

TEST_P(store_BadSave, ReadsWhatVerifiesKeepsTheFileAndSaysSo) {
    const Row& row = GetParam();
#ifdef __EMSCRIPTEN__
    // Testing folderMode is enough for the permission rows, because the rows that set a file mode
    // set a folder mode too.
    if (row.fullDisk != FullDisk::No || row.folderMode)
        GTEST_SKIP() << "needs a child process (fork) for a file size limit or a user without "
                        "root's rights; node has none";
#endif
    std::string tmpl = (fs::temp_directory_path() / "tenheap-badsave-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const fs::path file = dir / "progress.sqlite";
    const Values written = row.setup(dir);
    // Read before the modes change and the child runs, as the reference for Untouched and Aside.
    const std::string before = readBytes(file);
    const fs::path folder = dir / row.folder;
    if (row.fileMode) fs::permissions(file, static_cast<fs::perms>(row.fileMode));
    // mkdtemp creates the folder for its owner alone, so 0777 and 0555 are also what lets the
    // child in after it gives up root.
    if (row.folderMode) fs::permissions(dir, static_cast<fs::perms>(row.folderMode));

    const Report r = runChild(row, folder);
    // Access is given back before the folder is listed, the store reopened and the folder removed,
    // all of which need it.
    fs::permissions(dir, fs::perms::owner_all);
    if (row.fileMode) fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);

    // Never a value that was not written.
    for (const auto& [k, v] : r.values) {
        // Stops here for an unknown key, since at() on the next line would throw.
        ASSERT_TRUE(written.count(k)) << k;
        EXPECT_EQ(v, written.at(k)) << k;
    }
    if (row.values) {
        EXPECT_EQ(text(r.values), row.values);
    }
    if (*row.banner)
        EXPECT_NE(r.banner.find(row.banner), std::string::npos) << r.banner;
    else
        EXPECT_EQ(r.banner, "");
    EXPECT_EQ(r.saved, row.saved);

    std::vector<fs::path> aside;
    // The -wal and -shm files belong to a database that was set aside; counting them would make
    // one file look like three.
    for (const auto& e : fs::directory_iterator(dir))
        if (const std::string name = e.path().filename().string();
            name.starts_with("progress.sqlite.bad-") && !name.ends_with("-wal") &&
            !name.ends_with("-shm"))
            aside.push_back(e.path());
    switch (row.original) {
        case Original::Untouched:
            // Compares inside EXPECT_TRUE so that a failure does not print two binary files.
            EXPECT_TRUE(readBytes(file) == before) << "the file was changed";
            break;
        case Original::Aside:
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_TRUE(readBytes(aside[0]) == before) << "the file set aside differs";
            break;
        case Original::None:
            EXPECT_TRUE(aside.empty());
            break;
    }

    Log log;
    {
        // A second open stands for the restart. What the child read must still be there, apart
        // from Level, which may be 77 by now. The block closes the store before the folder is
        // removed.
        SettingsStore again = SettingsStore::open(folder, log);
        EXPECT_EQ(again.getInt("Level") == 77, row.landed) << again.getInt("Level");
        for (const auto& [k, v] : r.values)
            if (k != "Level") {
                EXPECT_EQ(again.getInt(k), v) << k;
            }
    }
    fs::remove_all(dir);
}

// The row's name becomes part of the test's name, so names in kRows must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Matrix, store_BadSave, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace th
