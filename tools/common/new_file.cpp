/*
 * Writes a file under a temporary name beside its target and renames it into place, so the
 * target's name leads to either the old content or the whole new one. The order is constructor,
 * Write, Commit, as WriteNewFile runs it. A descriptor of -1 marks a file that was not created or
 * is already closed, and Write and Commit then refuse. Until m_committed is set, the destructor
 * removes the temporary file.
 */
#include "new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace urbis::tools {

namespace {

// The process's umask, read without changing it (umask(2) would, for a
// moment, for every thread).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TNewFile::TNewFile(const std::string& target) : m_target(target) {
    // The same folder matters: rename cannot cross file systems.
    std::string pattern = Folder(target) + "/." + Name(target) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_error = "cannot create a file beside " + target + ": " + std::strerror(errno);
        return;
    }
    m_temp = name.data();
}

TNewFile::~TNewFile() {
    if (m_fd >= 0) close(m_fd);
    if (!m_committed && !m_temp.empty()) unlink(m_temp.c_str());
}

std::string TNewFile::FdPath() const { return "/proc/self/fd/" + std::to_string(m_fd); }

bool TNewFile::Write(std::span<const uint8_t> bytes) {
    if (m_fd < 0) return false;
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(m_fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_error = "cannot write " + m_target + ": " + std::strerror(errno);
            return false;
        }
        // write may take only part of the bytes, so the loop goes on from there.
        written += static_cast<size_t>(n);
    }
    return true;
}

bool TNewFile::Commit() {
    if (m_fd < 0 || m_committed) return false;
    // mkostemp creates the file as 0600; with umask 022 it becomes 0644. The fsync comes before
    // the rename so that the new name does not reach the disk ahead of the data.
    if (fchmod(m_fd, 0666 & ~CurrentUmask()) != 0 || fsync(m_fd) != 0) {
        m_error = "cannot write " + m_target + ": " + std::strerror(errno);
        return false;
    }
    const int fd = m_fd;
    // Cleared before close, so the destructor cannot close the descriptor again.
    m_fd = -1;
    if (close(fd) != 0) {
        m_error = "cannot write " + m_target + ": " + std::strerror(errno);
        return false;
    }
    // rename replaces whatever has the name, a link included, and follows nothing.
    if (std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        m_error = "cannot replace " + m_target + ": " + std::strerror(errno);
        return false;
    }
    m_committed = true;
    return true;
}

bool WriteNewFile(const std::string& target, std::span<const uint8_t> bytes, std::string& error) {
    TNewFile file(target);
    if (!file.Write(bytes) || !file.Commit()) {
        error = file.Error();
        return false;
    }
    return true;
}

}  // namespace urbis::tools
