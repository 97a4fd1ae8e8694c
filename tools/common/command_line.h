// What every command-line tool of the project answers alike: --help (the
// usage on standard output, status 0), --version ("NAME VERSION", status 0),
// and an option it does not know (one line on standard error, status 2).
#pragma once

#include <cstdio>
#include <cstring>

namespace urbis::tools {

inline constexpr const char* kVersion = URBIS_VERSION;

// -1: go on; else the status to end with. `usage` is printed as it stands.
inline int StandardOptions(int argc, char** argv, const char* name, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", name, kVersion);
            return 0;
        }
    }
    return -1;
}

inline int UnknownOption(const char* name, const char* option) {
    std::fprintf(stderr, "%s: unknown option '%s' (see %s --help)\n", name, option, name);
    return 2;
}

}  // namespace urbis::tools
