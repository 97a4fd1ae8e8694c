/*
 * Opens a file first and then examines the open descriptor, so what was checked is what the caller
 * gets, even if the path changes meanwhile.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace urbis::citybuild {

int OpenRegularFile(const std::string& path, const std::string& name, uint64_t limit) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(name + ": " + std::strerror(errno));
    struct stat status {};
    std::string refusal;
    if (fstat(fd, &status) != 0) refusal = std::strerror(errno);
    else if (!S_ISREG(status.st_mode)) refusal = "not a regular file";
    else if (static_cast<uint64_t>(status.st_size) > limit) refusal = "larger than " + std::to_string(limit >> 20) + " MiB";
    // Only O_NONBLOCK is cleared; the other status flags are read back and kept.
    if (refusal.empty() && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) refusal = std::strerror(errno);
    if (!refusal.empty()) {
        // The reason was put into refusal earlier, as close may change errno.
        close(fd);
        throw std::runtime_error(name + ": " + refusal);
    }
    return fd;
}

void RequireRegularFile(const std::string& path) { close(OpenRegularFile(path, path)); }

}  // namespace urbis::citybuild
