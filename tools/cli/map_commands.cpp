// Map subcommands: map-info and map-sample.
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
#include "new_file.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"
#include "sample_city.h"

namespace urbis::cli {

namespace {


std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    return tools::WriteNewFile(path, bytes, error);
}

void WriteObject(JsonWriter& j, const TDataMap& map, const TMpxMapObjectMem& rec) {
    j.BeginObject();
    j.Key("id").Int(rec.ID);
    std::string_view kind = KindName(rec.Kind);
    j.Key("kind");
    if (kind.empty()) j.Int(rec.Kind); else j.String(kind);
    j.Key("layer").Int(rec.Layer);
    j.Key("category").Int(rec.Category);
    j.Key("locked").Int(rec.Locked);
    j.Key("count").Int(rec.Count);
    j.Key("alpha").Int(rec.Alpha);
    j.Key("height").Float(rec.Height);
    j.Key("pen").BeginObject();
    j.Key("color").Int(rec.Pen.Color).Key("style").Int(rec.Pen.Style);
    j.Key("width").Float(rec.Pen.Width).Key("flags").Int(rec.Pen.Flags);
    j.EndObject();
    j.Key("brush").BeginObject().Key("color").Int(rec.Brush.Color).Key("style").Int(rec.Brush.Style).EndObject();
    j.Key("center").BeginArray().Float(rec.CenterX).Float(rec.CenterY).EndArray();
    j.Key("bounds").BeginArray();
    for (const auto& p : rec.Bounds) j.BeginArray().Float(p.X).Float(p.Y).EndArray();
    j.EndArray();
    j.Key("hasExtra").Bool(rec.HasExtra && rec.Extra());
    j.Key("address");
    if (rec.HasAddress) {
        TAdres a = map.DecodeAddress(rec);
        j.BeginObject();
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
        TBitmapData none;
        const TBitmapData& b = rec.BitmapData() ? *rec.BitmapData() : none;
        j.Key("bitmap").BeginObject();
        j.Key("corners").BeginArray();
        for (const auto& p : b.Corners) j.BeginArray().Float(p.X).Float(p.Y).EndArray();
        j.EndArray();
        j.Key("format").Int(b.Format).Key("transparent").Int(b.Transparent);
        j.Key("transparentColor").Int(b.TransparentColor).Key("imageSize").Int(static_cast<int64_t>(b.Image.size()));
        j.EndObject();
    } else if (rec.Kind == cGroup) {
        j.Key("children").BeginArray();
        if (auto children = rec.Children())
            for (const auto& child : *children) WriteObject(j, map, child);
        j.EndArray();
    }
    j.EndObject();
}

void WriteDictionary(JsonWriter& j, const TNameDictionary& dict) {
    j.BeginArray();
    for (const auto& [key, entry] : dict.All())
        j.BeginObject().Key("code").Int(entry.Code).Key("name").String(cp1251::ToUtf8(entry.Name)).EndObject();
    j.EndArray();
}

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
    std::fwrite(j.Text().data(), 1, j.Text().size(), stdout);
    std::fputc('\n', stdout);
}

void PrintSummary(const TDataMap& map) {
    const TMapHeader& h = map.Header();
    int32_t byKind[kKindCount + 1] = {};
    for (const auto& rec : map.Objects()) ++byKind[std::min<int>(rec.Kind, kKindCount)];
    std::printf("Map:        %s\n", cp1251::ToUtf8(h.NameMap).c_str());
    std::printf("Created by: %s\n", cp1251::ToUtf8(h.CreatedBy).c_str());
    std::printf("Version:    %d\n", h.Version);
    std::printf("Scale:      %g px per 100 units, window at (%g, %g); %d mm of ground per unit\n", h.Scale,
                static_cast<double>(h.XWind), static_cast<double>(h.YWind), h.Mashtab);
    std::printf("Objects:    %d (next ID %d)\n", map.ObjectCount(), h.NextID);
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
    if (!src.data.empty()) {
        std::string error;
        bytes = ReadProjectBlob(src.data, &error);
        if (!error.empty()) return Fail(error);
    } else {
        bytes = ReadFile(src.blob.empty() ? src.stream : src.blob);
        if (!bytes) return Fail("cannot read " + (src.blob.empty() ? src.stream : src.blob));
    }
    const bool check = !src.checkLog.empty();
    TLoadReport report;
    if (src.stream.empty()) {
        report = map.LoadMapBlob(*bytes, check);
    } else {
        ByteSource source(*bytes);
        report = map.LoadMap(source, check);
    }
    if (!report.Ok) return Fail("map rejected: " + report.Error);
    if (report.Truncated) std::fprintf(stderr, "urbis-cli: warning: the map stream ends before its declared contents\n");
    if (report.DroppedEntries > 0)
        std::fprintf(stderr, "urbis-cli: warning: %d damaged object entries were left out\n", report.DroppedEntries);
    if (check) {
        // The log is written afresh on every checked load, empty when nothing was taken out.
        std::error_code ec;
        std::filesystem::create_directories(src.checkLog, ec);
        const std::filesystem::path logFile = std::filesystem::path(src.checkLog) / "errors.log";
        const std::string text = CheckLogText(report.CheckDropped, std::time(nullptr));
        std::string error;
        if (!tools::WriteNewFile(logFile.string(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                 error))
            return Fail(error);
        if (!report.CheckDropped.empty())
            std::fprintf(stderr, "urbis-cli: warning: the check took out %zu objects (see %s)\n",
                         report.CheckDropped.size(), logFile.string().c_str());
    }
    return 0;
}

int MapInfo(const Args& args) {
    MapSourceArgs src;
    bool json = false;
    if (!ParseArgs(args, src, [&](const Args& a, size_t i) -> size_t { return a[i] == "--json" ? (json = true, 1) : 0; }))
        return Fail("usage: urbis-cli map-info (--blob FILE | --stream FILE | --data DIR) [--json] [--check-log DIR]", 2);
    TDataMap map;
    TMapView view(map);
    if (int status = LoadMapFromArgs(src, map)) return status;
    json ? PrintJson(map) : PrintSummary(map);
    return 0;
}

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
    MapSourceArgs src;
    double scale = 0, x = 0, y = 0;
    int32_t indexSize = 0;
    bool filter = false;
    std::vector<double> point;
    auto other = [&](const Args& a, size_t i) -> size_t {
        double v;
        if (a[i] == "--filter") return filter = true, 1;
        if ((a[i] == "--scale" || a[i] == "--index") && i + 1 < a.size() && ParseNumber(a[i + 1], v)) {
            (a[i] == "--scale" ? scale = v : indexSize = static_cast<int32_t>(v));
            return 2;
        }
        if (ParseNumber(a[i], v) && point.size() < 2) return point.push_back(v), 1;
        return 0;
    };
    if (!ParseArgs(args, src, other) || point.size() != 2 || (scale != 0 && scale <= 0) || indexSize < 0)
        return Fail("usage: urbis-cli map-find-at (--blob F | --stream F) [--scale S] [--index N] [--filter] X Y", 2);
    x = point[0];
    y = point[1];
    TDataMap map;
    TMapView view(map);
    TMapSearch search(map, view);
    if (int status = LoadMapFromArgs(src, map)) return status;
    if (scale > 0) view.SetScale(scale);
    if (indexSize > 0) {
        search.SetIndexSize(indexSize);
        search.SetUseIndex(true);
    }
    map.SetFilter(filter);
    search.FindAt(static_cast<float>(x), static_cast<float>(y));
    JsonWriter j;
    j.BeginObject().Key("found");
    PrintIndexList(j, map.FoundList());
    j.Key("topmost").Int(map.FoundList().empty() ? -1 : map.FoundList().back()).EndObject();
    std::puts(j.Text().c_str());
    return 0;
}

int MapFindAddress(const Args& args) {
    MapSourceArgs src;
    bool words = false;
    int32_t category = -1;
    std::vector<std::string> parts;
    auto other = [&](const Args& a, size_t i) -> size_t {
        double v;
        if (a[i] == "--words") return words = true, 1;
        if (a[i] == "--category" && i + 1 < a.size() && ParseNumber(a[i + 1], v)) {
            category = static_cast<int32_t>(v);
            return 2;
        }
        if ((a[i].rfind("--", 0) != 0 || a[i].size() == 2) && parts.size() < 3) return parts.push_back(a[i]), 1;
        return 0;
    };
    if (!ParseArgs(args, src, other) || parts.size() != 3)
        return Fail("usage: urbis-cli map-find-address (--blob F | --stream F) [--words] [--category C] TOWN STREET HOUSE", 2);
    TDataMap map;
    TMapView view(map);
    TMapSearch search(map, view);
    if (int status = LoadMapFromArgs(src, map)) return status;
    const std::string town = cp1251::FromUtf8(parts[0]), street = cp1251::FromUtf8(parts[1]),
                      house = cp1251::FromUtf8(parts[2]);
    int32_t first = words ? search.FindAddressWords(category, town, street, house)
                          : search.FindAddress(category, town, street, house);
    JsonWriter j;
    j.BeginObject().Key("first").Int(first).Key("found");
    PrintIndexList(j, map.FoundList());
    j.EndObject();
    std::puts(j.Text().c_str());
    return 0;
}

int MapSample(const Args& args) {
    MapSourceArgs src;
    TSampleCityOptions options;
    auto other = [&](const Args& a, size_t i) -> size_t {
        if (i + 1 >= a.size()) return 0;
        try {
            if (a[i] == "--objects") options.ObjectCount = std::stoi(a[i + 1]);
            else if (a[i] == "--seed") options.Seed = static_cast<uint32_t>(std::stoul(a[i + 1]));
            else return 0;
        } catch (const std::exception&) {
            return 0;
        }
        return 2;
    };
    if (!ParseArgs(args, src, other) || options.ObjectCount < 0)
        return Fail("usage: urbis-cli map-sample [--objects N] [--seed S] (--blob FILE | --stream FILE)", 2);
    TDataMap map;
    BuildSampleCity(map, options);
    std::vector<uint8_t> stream = WriteMapStream(map);
    bool ok = src.blob.empty() ? WriteFile(src.stream, stream) : WriteFile(src.blob, DeflateRaw(stream));
    if (!ok) return Fail("cannot write " + (src.blob.empty() ? src.stream : src.blob));
    return 0;
}

}  // namespace urbis::cli
