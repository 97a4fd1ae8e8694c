// The builder reads regular files only: a FIFO would wait for a writer for
// ever, a device may never end, a socket cannot be read at all.
#pragma once

#include <cstdint>
#include <string>

namespace urbis::citybuild {

// Opens `path` for reading, at once whatever it is, and keeps it only when
// it is a regular file of at most `limit` bytes: the descriptor, blocking
// again, for the caller to close. Throws std::runtime_error starting with
// `name` otherwise.
int OpenRegularFile(const std::string& path, const std::string& name, uint64_t limit = UINT64_MAX);

// Throws as OpenRegularFile does when `path` is not a regular file.
void RequireRegularFile(const std::string& path);

}  // namespace urbis::citybuild
