// Map subcommands: map-info and map-sample.
#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "cli.h"
#include "json_writer.h"
#include "map/model/cp1251.h"
#include "map/model/map_stream.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"
#include "sample_city.h"

namespace urbis::cli {

namespace {


// Gives nullopt when the file cannot be opened, and an empty vector when it opens but holds
// nothing, so callers can tell the two apart.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
    // Binary mode matters on Windows, where text mode would change line-end bytes inside the map
    // data.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The stream buffer iterator passes each byte on as it is; a formatted istream_iterator would
    // skip bytes that look like blanks.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes the members common to all records first, then at most one that depends on the kind:
// points, text, note, bitmap or children. A kind outside these branches ends after the address.
// The map is passed along because decoding an address needs it, for nested objects too.
void WriteObject(JsonWriter& j, const TDataMap& map, const TMpxMapObjectMem& rec) {
    j.BeginObject();
    j.Key("id").Int(rec.ID);
    // A kind without a name is written as its number, so a reader of the JSON must accept both a
    // string and a number here.
    std::string_view kind = KindName(rec.Kind);
    j.Key("kind");
    if (kind.empty()) j.Int(rec.Kind); else j.String(kind);
    j.Key("layer").Int(rec.Layer);
    j.Key("category").Int(rec.Category);
    j.Key("locked").Int(rec.Locked);
    j.Key("count").Int(rec.Count);
    j.Key("alpha").Int(rec.Alpha);
    j.Key("height").Float(rec.Height());
    j.Key("pen").BeginObject();
    j.Key("color").Int(rec.Pen.Color).Key("style").Int(rec.Pen.Style);
    j.Key("width").Float(rec.Pen.Width).Key("flags").Int(rec.Pen.Flags);
    j.EndObject();
    j.Key("brush").BeginObject().Key("color").Int(rec.Brush.Color).Key("style").Int(rec.Brush.Style).EndObject();
    j.Key("center").BeginArray().Float(rec.CenterX).Float(rec.CenterY).EndArray();
    j.Key("bounds").BeginArray();
    // One [x, y] pair per corner, unlike the extents of the whole map, which are written as four
    // plain numbers.
    for (const auto& p : BoundsCorners(rec)) j.BeginArray().Float(p.X).Float(p.Y).EndArray();
    j.EndArray();
    // True only when the flag is set and the record really yields the extra data; the flag alone
    // is not enough.
    j.Key("hasExtra").Bool(rec.HasExtra && rec.Extra());
    j.Key("address");
    // The key is present either way, with null for a record that has no address.
    if (rec.HasAddress) {
        TAdres a = map.DecodeAddress(rec);
        j.BeginObject();
        // The model keeps its texts in code page 1251 while the output is UTF-8, so a text must go
        // through ToUtf8 on its way to the writer.
        j.Key("town").String(cp1251::ToUtf8(a.Town));
        j.Key("street").String(cp1251::ToUtf8(a.Street));
        j.Key("house").String(cp1251::ToUtf8(a.House));
        j.Key("street1").String(cp1251::ToUtf8(a.Street1));
        j.Key("house1").String(cp1251::ToUtf8(a.House1));
        j.EndObject();
    } else {
        j.Null();
    }
    if (IsPointKind(rec.Kind)) {
        j.Key("points").BeginArray();
        for (const auto& p : rec.Points()) j.BeginArray().Float(p.X).Float(p.Y).EndArray();
        j.EndArray();
    } else if (rec.Kind == cText) {
        // A record without its data block falls back to a default TMpxMapText, so the same keys
        // appear in the output in both cases.
        TMpxMapText t = rec.BlockData() ? DecodeText(rec.BlockData()->Bytes) : TMpxMapText{};
        j.Key("text").BeginObject();
        j.Key("x").Float(t.X).Key("y").Float(t.Y).Key("angle").Int(t.Angle).Key("font").Int(t.Font);
        j.Key("size").Float(t.Size).Key("text").String(cp1251::ToUtf8(t.Text));
        j.EndObject();
    } else if (rec.Kind == cZametka) {
        TMpxMapZametka z = rec.BlockData() ? DecodeZametka(rec.BlockData()->Bytes) : TMpxMapZametka{};
        j.Key("note").BeginObject();
        j.Key("x").Float(z.X).Key("y").Float(z.Y);
        j.Key("nameLib").String(cp1251::ToUtf8(z.NameLib)).Key("namePic").String(cp1251::ToUtf8(z.NamePic));
        j.Key("text").String(cp1251::ToUtf8(z.Text));
        j.EndObject();
    } else if (rec.Kind == cBitmap) {
        // A named object, not a temporary: with both sides of the choice below being existing
        // objects, the reference binds directly and the image bytes are not copied. It has to
        // outlive b, so it is declared in the same block.
        TBitmapData none;
        const TBitmapData& b = rec.BitmapData() ? *rec.BitmapData() : none;
        j.Key("bitmap").BeginObject();
        j.Key("corners").BeginArray();
        for (const auto& p : b.Corners) j.BeginArray().Float(p.X).Float(p.Y).EndArray();
        j.EndArray();
        j.Key("format").Int(b.Format).Key("transparent").Int(b.Transparent);
        // Only the byte count of the image is given; the bytes themselves stay out of the JSON.
        j.Key("transparentColor").Int(b.TransparentColor).Key("imageSize").Int(static_cast<int64_t>(b.Image.size()));
        j.EndObject();
    } else if (rec.Kind == cGroup) {
        j.Key("children").BeginArray();
        // A group without children still gets an empty array. Groups may hold groups, so the
        // recursion goes as deep as they are nested.
        if (auto children = rec.Children())
            for (const auto& child : *children) WriteObject(j, map, child);
        j.EndArray();
    }
    j.EndObject();
}

// Takes the code from the entry and ignores the key of the container, so the output follows the
// order of All() but does not show its keys.
void WriteDictionary(JsonWriter& j, const TNameDictionary& dict) {
    j.BeginArray();
    for (const auto& [key, entry] : dict.All())
        j.BeginObject().Key("code").Int(entry.Code).Key("name").String(cp1251::ToUtf8(entry.Name)).EndObject();
    j.EndArray();
}

// Builds the complete text in memory and prints it in one go, so memory use grows with the map.
void PrintJson(const TDataMap& map) {
    const TMapHeader& h = map.Header();
    JsonWriter j;
    j.BeginObject();
    j.Key("version").Int(h.Version);
    j.Key("name").String(cp1251::ToUtf8(h.NameMap));
    j.Key("createdBy").String(cp1251::ToUtf8(h.CreatedBy));
    j.Key("mashtab").Int(h.Mashtab);
    j.Key("scale").Double(h.Scale);
    j.Key("xwind").Float(h.XWind);
    j.Key("ywind").Float(h.YWind);
    j.Key("objectCount").Int(map.ObjectCount());
    j.Key("nextId").Int(h.NextID);
    j.Key("streets");
    WriteDictionary(j, map.Streets());
    j.Key("towns");
    WriteDictionary(j, map.Towns());
    j.Key("extents").BeginArray().Float(map.MinX()).Float(map.MinY()).Float(map.MaxX()).Float(map.MaxY()).EndArray();
    j.Key("objects").BeginArray();
    for (const auto& rec : map.Objects()) WriteObject(j, map, rec);
    j.EndArray();
    j.EndObject();
    // Written by length, not as a C string, so the output does not depend on a terminating zero.
    std::fwrite(j.Text().data(), 1, j.Text().size(), stdout);
    std::fputc('\n', stdout);
}

void PrintSummary(const TDataMap& map) {
    const TMapHeader& h = map.Header();
    // One slot more than there are known kinds; the last one gathers the rest.
    int32_t byKind[kKindCount + 1] = {};
    // The clamp keeps the index inside the array: a kind equal to kKindCount or above lands in the
    // extra slot.
    for (const auto& rec : map.Objects()) ++byKind[std::min<int>(rec.Kind, kKindCount)];
    std::printf("Map:        %s\n", cp1251::ToUtf8(h.NameMap).c_str());
    std::printf("Created by: %s\n", cp1251::ToUtf8(h.CreatedBy).c_str());
    std::printf("Version:    %d\n", h.Version);
    std::printf("Scale:      %g px per 100 units, window at (%g, %g); %d mm of ground per unit\n", h.Scale,
                static_cast<double>(h.XWind), static_cast<double>(h.YWind), h.Mashtab);
    std::printf("Objects:    %d (next ID %d)\n", map.ObjectCount(), h.NextID);
    // Runs up to and including kKindCount to reach the extra slot, for which KindName is not
    // asked. Kinds that do not occur are left out.
    for (int k = 0; k <= kKindCount; ++k) {
        if (byKind[k] == 0) continue;
        std::string name = k < kKindCount ? std::string(KindName(static_cast<uint8_t>(k))) : "other kinds";
        std::printf("  %-12s %d\n", name.c_str(), byKind[k]);
    }
    std::printf("Streets:    %zu\n", map.Streets().Size());
    std::printf("Towns:      %zu\n", map.Towns().Size());
    std::printf("Extents:    (%g, %g) - (%g, %g)\n", static_cast<double>(map.MinX()), static_cast<double>(map.MinY()),
                static_cast<double>(map.MaxX()), static_cast<double>(map.MaxY()));
}

}  // namespace

// Returns the status it was given, so a caller can report and leave in one statement. The message
// goes to stderr, which keeps stdout free for results. It stands outside the unnamed namespace
// because map-edit calls it as well.
int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "urbis-cli: %s\n", message.c_str());
    return status;
}

// Loads the map named by --blob or --stream the way the program does.
// Returns an exit status; 0 with `map` filled on success.
int LoadMapFromArgs(const MapSourceArgs& src, TDataMap& map) {
    // Texts take their bounds from the desktop's fonts, as in the program.
    map.SetTextMeasurer(&QtTextMeasurer());
    std::optional<std::vector<uint8_t>> bytes;
    // Here success is judged by the error text staying empty, while the file branch judges by the
    // optional.
    if (!src.data.empty()) {
        std::string error;
        bytes = ReadProjectBlob(src.data, &error);
        if (!error.empty()) return Fail(error);
    } else {
        bytes = ReadFile(src.blob.empty() ? src.stream : src.blob);
        if (!bytes) return Fail(QCoreApplication::translate("Cli", "не удаётся прочитать %1").arg(QString::fromStdString(src.blob.empty() ? src.stream : src.blob)).toStdString());
    }
    // Naming a log directory is what turns the check on; there is no separate switch.
    const bool check = !src.checkLog.empty();
    TLoadReport report;
    // No stream name means that the bytes came from --blob or --data, and both of those hold the
    // blob form.
    if (src.stream.empty()) {
        report = map.LoadMapBlob(*bytes, check);
    } else {
        ByteSource source(*bytes);
        report = map.LoadMap(source, check);
    }
    // Only this case fails the load. A truncated stream or dropped entries give a warning on
    // stderr, and the command goes on with what was read.
    if (!report.Ok) return Fail(QCoreApplication::translate("Cli", "карта не принята: %1").arg(QString::fromStdString(report.Error)).toStdString());
    if (report.Truncated) std::fprintf(stderr, "urbis-cli: warning: the map stream ends before its declared contents\n");
    if (report.DroppedEntries > 0)
        std::fprintf(stderr, "urbis-cli: warning: %d damaged object entries were left out\n", report.DroppedEntries);
    if (check) {
        // The log is written afresh on every checked load, empty when nothing was taken out.
        std::error_code ec;
        // The overload with an error code does not throw. Its result is not examined; an error
        // from writing the log below is what ends the command.
        std::filesystem::create_directories(src.checkLog, ec);
        const std::filesystem::path logFile = std::filesystem::path(src.checkLog) / "errors.log";
        const std::string text = CheckLogText(report.CheckDropped, std::time(nullptr));
        std::string error;
        if (!WriteOutput(logFile.string(), std::vector<uint8_t>(text.begin(), text.end()), error)) return Fail(error);
        if (!report.CheckDropped.empty())
            std::fprintf(stderr, "urbis-cli: warning: the check took out %zu objects (see %s)\n",
                         report.CheckDropped.size(), logFile.string().c_str());
    }
    return 0;
}

// Follows the pattern of the map commands: declare the options, parse, read the values, and load
// the map only when the command line is sound.
int MapInfo(const Args& args) {
    TCommandLine commandLine = CommandLine();
    AddMapSource(commandLine, true, true);
    commandLine.Flag({QStringLiteral("json")}, QCoreApplication::translate("Cli", "всё о карте в JSON"));
    MapSourceArgs src;
    // Any status but kGoOn ends the command here. The two numbers bound the positional arguments,
    // and map-info takes none.
    if (const int status = ParseCommand(commandLine, args, 0, 0); status != kGoOn) return status;
    if (!ReadMapSource(commandLine, src)) return commandLine.Mistaken();
    const bool json = commandLine.Has(QStringLiteral("json"));
    TDataMap map;
    TMapView view(map);
    if (int status = LoadMapFromArgs(src, map)) return status;
    json ? PrintJson(map) : PrintSummary(map);
    return 0;
}

// Accepts a text only if all of it is one finite number. For "12abc" stod uses 2 of 5 characters,
// so the answer is false, though value already holds 12; callers must not use it after a false.
// "inf" parses but is not finite, while an empty text and "1e999" make stod throw. Leading blanks
// pass, trailing ones do not.
bool ParseNumber(const std::string& text, double& value) {
    try {
        size_t used = 0;
        value = std::stod(text, &used);
        return used == text.size() && std::isfinite(value);
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

void PrintIndexList(JsonWriter& j, const std::vector<int32_t>& list) {
    j.BeginArray();
    for (int32_t i : list) j.Int(i);
    j.EndArray();
}

}  // namespace

int MapFindAt(const Args& args) {
    TCommandLine commandLine = CommandLine();
    AddMapSource(commandLine);
    commandLine.Value({QStringLiteral("scale")}, QStringLiteral("S"), QCoreApplication::translate("Cli", "масштаб вида"))
        .Value({QStringLiteral("index")}, QStringLiteral("N"), QCoreApplication::translate("Cli", "искать по сетке с ячейками N единиц карты"))
        .Flag({QStringLiteral("filter")}, QCoreApplication::translate("Cli", "с фильтром показа"));
    MapSourceArgs src;
    // Zero stands for an option not given. It cannot be confused with a typed scale, as the
    // smallest one accepted is 1e-9.
    double scale = 0, x = 0, y = 0;
    int indexSize = 0;
    if (const int status = ParseCommand(commandLine, args, 2, 2); status != kGoOn) return status;
    // Stops at the first value that is wrong. Reading positions 0 and 1 is valid because
    // ParseCommand has already insisted on exactly two positional arguments.
    if (!ReadMapSource(commandLine, src) || !commandLine.Number(QStringLiteral("scale"), scale, 1e-9) ||
        !commandLine.Integer(QStringLiteral("index"), indexSize, 0) ||
        !commandLine.NumberOf(QStringLiteral("X"), commandLine.Positional()[0], x) ||
        !commandLine.NumberOf(QStringLiteral("Y"), commandLine.Positional()[1], y))
        return commandLine.Mistaken();
    const bool filter = commandLine.Has(QStringLiteral("filter"));
    TDataMap map;
    TMapView view(map);
    TMapSearch search(map, view);
    if (int status = LoadMapFromArgs(src, map)) return status;
    if (scale > 0) view.SetScale(scale);
    // Zero, the default, leaves the search without a grid; the cell size is set before the grid is
    // switched on.
    if (indexSize > 0) {
        search.SetIndexSize(indexSize);
        search.SetUseIndex(true);
    }
    map.SetFilter(filter);
    search.FindAt(static_cast<float>(x), static_cast<float>(y));
    JsonWriter j;
    j.BeginObject().Key("found");
    PrintIndexList(j, search.FoundList());
    // The list is in drawing order, so its last entry lies on top: found [4, 9, 17] gives topmost
    // 17. An empty list gives -1, and the check also keeps back() from being called on it.
    j.Key("topmost").Int(search.FoundList().empty() ? -1 : search.FoundList().back()).EndObject();
    std::puts(j.Text().c_str());
    return 0;
}

int MapFindAddress(const Args& args) {
    TCommandLine commandLine = CommandLine();
    AddMapSource(commandLine);
    commandLine.Flag({QStringLiteral("words")}, QCoreApplication::translate("Cli", "город и улица по словам"))
        .Value({QStringLiteral("category")}, QStringLiteral("C"), QCoreApplication::translate("Cli", "только объекты рубрики C"));
    MapSourceArgs src;
    // Reaches the search as it is when --category is not given.
    int category = -1;
    if (const int status = ParseCommand(commandLine, args, 3, 3); status != kGoOn) return status;
    if (!ReadMapSource(commandLine, src) || !commandLine.Integer(QStringLiteral("category"), category))
        return commandLine.Mistaken();
    const bool words = commandLine.Has(QStringLiteral("words"));
    const std::vector<std::string> parts = {PositionalArg(commandLine, 0), PositionalArg(commandLine, 1),
                                            PositionalArg(commandLine, 2)};
    TDataMap map;
    TMapView view(map);
    TMapSearch search(map, view);
    if (int status = LoadMapFromArgs(src, map)) return status;
    // The search compares with texts stored in code page 1251, so the UTF-8 arguments are
    // converted first. An empty part stays empty.
    const std::string town = cp1251::FromUtf8(parts[0]), street = cp1251::FromUtf8(parts[1]),
                      house = cp1251::FromUtf8(parts[2]);
    // Either search returns its first hit and also leaves the full result in FoundList, which is
    // printed next to it.
    int32_t first = words ? search.FindAddressWords(category, town, street, house)
                          : search.FindAddress(category, town, street, house);
    JsonWriter j;
    j.BeginObject().Key("first").Int(first).Key("found");
    PrintIndexList(j, search.FoundList());
    j.EndObject();
    std::puts(j.Text().c_str());
    return 0;
}

int MapSample(const Args& args) {
    TCommandLine commandLine = CommandLine();
    AddMapSource(commandLine, false);
    commandLine.Value({QStringLiteral("objects")}, QStringLiteral("N"), QCoreApplication::translate("Cli", "число объектов"))
        .Value({QStringLiteral("seed")}, QStringLiteral("S"), QCoreApplication::translate("Cli", "начало случайной последовательности"));
    MapSourceArgs src;
    TSampleCityOptions options;
    int objects = options.ObjectCount;
    // Held as a double because the seed may go up to 4294967295, which is more than a 32-bit int
    // can hold. Like the object count, it starts from the default in the options.
    double seed = options.Seed;
    if (const int status = ParseCommand(commandLine, args, 0, 0); status != kGoOn) return status;
    if (!ReadMapSource(commandLine, src) || !commandLine.Integer(QStringLiteral("objects"), objects, 0, 10000000) ||
        !commandLine.Number(QStringLiteral("seed"), seed, 0, 4294967295.0))
        return commandLine.Mistaken();
    options.ObjectCount = objects;
    // The upper limit above is the largest uint32_t, so the conversion cannot overflow. A fraction
    // is cut off: 7.9 becomes 7.
    options.Seed = static_cast<uint32_t>(seed);
    TDataMap map;
    BuildSampleCity(map, options);
    std::vector<uint8_t> stream = WriteMapStream(map);
    std::string error;
    // --stream gets the bytes as they are and --blob gets them through DeflateRaw, the two forms
    // that LoadMapFromArgs reads back.
    if (!WriteOutput(src.blob.empty() ? src.stream : src.blob, src.blob.empty() ? stream : DeflateRaw(stream), error))
        return Fail(error);
    return 0;
}

}  // namespace urbis::cli
