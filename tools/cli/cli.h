// Shared pieces of the urbis-cli subcommands.
#pragma once

#include <cstdio>

#include "map/render/text_measurer.h"
#include <string>
#include <vector>

namespace urbis::cli {

using Args = std::vector<std::string>;

// Where a map comes from: --blob FILE or --stream FILE.
struct MapSourceArgs {
    std::string blob, stream;
    bool ok() const { return blob.empty() != stream.empty(); }
};

int Fail(const std::string& message, int status = 1);

// Qt's offscreen application, made once, and a text measurer on its fonts.
void EnsureApplication();
TQtTextMeasurer& QtTextMeasurer();

// Reads --blob/--stream FILE; other options are handed to `other`, which
// returns how many arguments it took (0: unknown).
template <class Other> bool ParseArgs(const Args& args, MapSourceArgs& src, Other&& other) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--blob" || a == "--stream") && i + 1 < args.size()) {
            (a == "--blob" ? src.blob : src.stream) = args[++i];
        } else if (size_t taken = other(args, i)) {
            i += taken - 1;
        } else {
            std::fprintf(stderr, "urbis-cli: unexpected argument '%s'\n", a.c_str());
            return false;
        }
    }
    return src.ok();
}

// Each returns the process exit status.
int MapInfo(const Args& args);
int MapSample(const Args& args);
int MapFindAt(const Args& args);
int MapFindAddress(const Args& args);
int Render(const Args& args);
int DbOpen(const Args& args);

}  // namespace urbis::cli
