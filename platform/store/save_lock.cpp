// The save folder: can this process write in it, and is it the one game writing it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/store/save_file.h"

namespace th::store_detail {

namespace fs = std::filesystem;

std::string probeWritable(const fs::path& folder) {
    const fs::path probe = folder / (".write-probe-" + std::to_string(getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

Lock lockFolder(const fs::path& folder, int& fd) {
    const fs::path file = folder / "progress.lock";
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // a read-only folder
    if (fd < 0) return Lock::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Held;
    const int error = errno;
    ::close(fd);
    fd = -1;
    return error == EWOULDBLOCK ? Lock::Busy : Lock::Unavailable;
}

}  // namespace th::store_detail
