// Shared pieces of the urbis-cli subcommands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "map/render/text_measurer.h"
#include <string>
#include <vector>

namespace urbis::data {
class TDM;
}

namespace urbis::cli {

using Args = std::vector<std::string>;

// Where a map comes from: --blob FILE, --stream FILE, or --data DIR (the
// project record of a data folder, as the program reads it). With
// --check-log DIR the load runs the check pass and writes DIR/errors.log.
struct MapSourceArgs {
    std::string blob, stream, data;
    std::string checkLog;
    bool ok() const { return (!blob.empty()) + (!stream.empty()) + (!data.empty()) == 1; }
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
        if ((a == "--blob" || a == "--stream" || a == "--data") && i + 1 < args.size()) {
            (a == "--blob" ? src.blob : a == "--stream" ? src.stream : src.data) = args[++i];
        } else if (a == "--check-log" && i + 1 < args.size()) {
            src.checkLog = args[++i];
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
int Search(const Args& args);
int CategoryFirms(const Args& args);

int FirmCard(const Args& args);
int Trips(const Args& args);
int SendReport(const Args& args);
int StopRoutes(const Args& args);
int NearestStop(const Args& args);
int Notes(const Args& args);
int NoteAdd(const Args& args);
int Bookmarks(const Args& args);
int HelpPages(const Args& args);
int Article(const Args& args);

// A whole decimal number within 32 bits, or nothing.
std::optional<int32_t> ParseInt32(const std::string& text);

// Opens a data folder as the program does (creating and upgrading only what
// opening does); false after telling stderr why.
bool OpenDataFolder(data::TDM& dm, const std::string& folder);
int Rubricator(const Args& args);

// The map blob of a data folder's project record; empty with *error set on failure.
std::vector<uint8_t> ReadProjectBlob(const std::string& dataFolder, std::string* error);

}  // namespace urbis::cli
