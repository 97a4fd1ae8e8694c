// Shared pieces of the urbis-cli subcommands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include <QColor>
#include <QSize>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/command_line.h"
#include "map/render/city_style.h"
#include "map/render/icon_library.h"
#include "map/render/text_measurer.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"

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
// The whole text as a finite number.
bool ParseNumber(const std::string& text, double& value);

// Qt's offscreen application, made once, and a text measurer on its fonts.
void EnsureApplication();
TQtTextMeasurer& QtTextMeasurer();

// "A,B" or "AxB" into two numbers.
bool ParsePair(const std::string& text, char sep, double& a, double& b);

// The folder of a city's icon libraries (Default.lib, Znaki.lib) beside the
// map's data folder or file; empty when there is none.
QString FindIconFolder(const MapSourceArgs& src);

// A map opened to be drawn as the program draws it: the city's options and
// rules, and for a data folder its project settings, categories by scale,
// background and icon libraries.
struct TCliCity {
    TDataMap map;
    TMapView view{map};
    TMapSearch search{map, view};
    TMpxIcon icons;
    TCityStyle city;
    std::unique_ptr<data::TDM> dm;
    QColor background{0, 128, 0};
    std::optional<std::pair<double, double>> home;  // a data folder's home point
    double homeScale = 0;
    TCliCity();
    ~TCliCity();
    // 0, or the exit status after telling stderr why.
    int Open(const MapSourceArgs& src, std::string iconsDir);
    // A picture's settings at a scale: the city's categories for it, its rules.
    TMapRenderSettings Settings(QSize size, double scale, float xWind, float yWind);
};

// The command line of the subcommand that runs ("urbis-cli NAME"), its
// synopsis and summary from the command table; every subcommand reads its
// arguments through one, so that each answers --help and --version and
// refuses an unknown option or a bad number alike (status 2).
void SetRunningCommand(const std::string& name, const std::string& usage);
TCommandLine CommandLine();
// Parses and checks the count of positional arguments (max -1: any); kGoOn
// or the status to end with.
int ParseCommand(TCommandLine& commandLine, const Args& args, int minPositional, int maxPositional);
// A positional argument as UTF-8.
std::string PositionalArg(const TCommandLine& commandLine, int i);
// A 32-bit whole number, named `what` in the message; false after saying why.
bool Int32Of(TCommandLine& commandLine, const QString& what, const std::string& text, int32_t& value,
             int32_t min = INT32_MIN, int32_t max = INT32_MAX);

// --blob FILE, --stream FILE and --data DIR (and --check-log DIR), exactly
// one of the first three.
void AddMapSource(TCommandLine& commandLine, bool data = true, bool checkLog = false);
bool ReadMapSource(TCommandLine& commandLine, MapSourceArgs& src);

// Bytes to the file `path` (a new file renamed over it when whole), or to
// standard output for "-"; false with *error set.
bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
// Where a command's one-line account goes: standard error when standard
// output carries the command's result.
FILE* AccountStream(const std::string& out);

// The older form of reading --blob/--stream/--data FILE, other options
// handed to `other` (which returns how many arguments it took, 0: unknown).
// Kept for subcommands not yet reading through CommandLine().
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
int MapEdit(const Args& args);
int Render(const Args& args);
int PrintMapCommand(const Args& args);
int PrintCardsCommand(const Args& args);
int DbOpen(const Args& args);
int Search(const Args& args);
int CategoryFirms(const Args& args);

int FirmCard(const Args& args);
int Trips(const Args& args);
int Journey(const Args& args);
int SendReport(const Args& args);
int StopRoutes(const Args& args);
int NearestStop(const Args& args);
int Notes(const Args& args);
int NoteAdd(const Args& args);
int Bookmarks(const Args& args);
int Favourites(const Args& args);
int Settings(const Args& args);
int Offers(const Args& args);
int Photos(const Args& args);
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
