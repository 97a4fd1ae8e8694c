// Output files of the tools: every one is written to a new file made in the
// target's folder with O_CREAT|O_EXCL (mkstemp), so that no link planted
// there under a guessable name is followed, and renamed over the target
// once whole; a failed write leaves the target as it was. Plain C++.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace urbis::tools {

class TNewFile {
public:
    // Makes the new file; Ok() tells whether it could.
    explicit TNewFile(const std::string& target);
    // Removes the new file unless it was committed.
    ~TNewFile();
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;

    bool Ok() const { return m_fd >= 0; }
    const std::string& Error() const { return m_error; }
    // The new file, open for writing, and a path that opens the same file
    // (through /proc/self/fd) for writers that want a name.
    int Fd() const { return m_fd; }
    std::string FdPath() const;

    bool Write(std::span<const uint8_t> bytes);
    // Gives the file the mode a plain open would (0666 less the umask),
    // flushes it to the disk and renames it over the target.
    bool Commit();

private:
    std::string m_target, m_temp, m_error;
    int m_fd = -1;
    bool m_committed = false;
};

// The whole of `bytes` as `target`, through a TNewFile.
bool WriteNewFile(const std::string& target, std::span<const uint8_t> bytes, std::string& error);

}  // namespace urbis::tools
