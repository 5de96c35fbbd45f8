// A rejected save file moved aside, with its journals, under a name that replaces nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/store/save_file.h"

namespace th::store_detail {

namespace fs = std::filesystem;

namespace {

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

// rename() that never replaces an existing target.
bool renameNoReplace(const fs::path& from, const fs::path& to, int& error) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    error = errno;
    if (error != EINVAL && error != ENOSYS) return false;
#endif
    // Without the flag: a hard link fails as it does when the target exists, then the old name
    // goes. Should that fail, the new name goes again, so that the file keeps one name.
    if (link(from.c_str(), to.c_str()) == 0) {
        if (unlink(from.c_str()) == 0) return true;
        error = errno;
        unlink(to.c_str());
        return false;
    }
    error = errno;
    if (error != EPERM && error != EMLINK && error != ENOSYS && error != EOPNOTSUPP) return false;
    // No hard links either (a directory, or a filesystem without them, as the browser's): the
    // save folder has a single writer, so check then rename.
    std::error_code ec;
    if (fs::exists(to, ec) || ec) {
        error = ec ? ec.value() : EEXIST;
        return false;
    }
    fs::rename(from, to, ec);
    error = ec.value();
    return !ec;
}

constexpr const char* kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

}  // namespace

std::vector<fs::path> journalsOf(const fs::path& file) {
    std::vector<fs::path> found;
    for (const char* suffix : kJournalSuffixes) {
        fs::path p = file.string() + suffix;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(p, ec))) found.push_back(std::move(p));
    }
    return found;
}

// Moves a rejected file to <file>.bad-<time>[-n]. Its journal files go along: they hold part of
// its content, and beside the fresh file they would be deleted or replayed into it.
std::optional<fs::path> moveAside(const fs::path& file, std::string& err) {
    const std::string base = file.string() + ".bad-" + timestamp();
    for (int n = 0; n < 100; ++n) {
        const fs::path target = n == 0 ? base : base + "-" + std::to_string(n);
        int error = 0;
        if (!renameNoReplace(file, target, error)) {
            if (error == EEXIST) continue;
            err = std::strerror(error);
            return std::nullopt;
        }
        for (const fs::path& from : journalsOf(file)) {
            renameNoReplace(from, target.string() + from.string().substr(file.string().size()),
                            error);
        }
        return target;
    }
    err = "too many earlier copies";
    return std::nullopt;
}

}  // namespace th::store_detail
