/*
 * Looks at the target first: a regular or new file is replaced through a temporary one, anything
 * else is written directly. Both routes use writeAll, keep the first errno in `code` and report it
 * through failed.
 */
#include "platform/core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace th {

namespace {

namespace fs = std::filesystem;

// Writes everything; the errno of the first failure, or 0.
int writeAll(int fd, std::string_view bytes) {
    // One write may take only part of the bytes, so the loop goes on from `done`; a write of 0
    // counts as an error, or it could repeat forever.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

bool failed(const fs::path& file, int code, std::string& error) {
    error = "cannot write " + file.string() + ": " + std::strerror(code);
    return false;
}

}  // namespace

bool writeOutputFile(const fs::path& file, std::string_view bytes, std::string& error) {
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return failed(file, errno, error);
        int code = writeAll(fd, bytes);
        if (::close(fd) != 0 && code == 0) code = errno;
        return code == 0 || failed(file, code, error);
    }
    // Through a link, the file it leads to is replaced, not the link.
    std::error_code ec;
    const fs::path target = exists ? fs::canonical(file, ec) : file;
    if (ec) return failed(file, ec.value(), error);
    // In the target's own directory, because rename cannot cross file systems; the process id
    // keeps two running programs apart.
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".tmp-" +
                                                       std::to_string(::getpid()));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          exists ? (st.st_mode & 07777) : 0644);
    if (fd < 0) return failed(file, errno, error);
    int code = writeAll(fd, bytes);
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) code = errno;
    if (code != 0) {
        ::unlink(temporary.c_str());
        return failed(file, code, error);
    }
    return true;
}

}  // namespace th
