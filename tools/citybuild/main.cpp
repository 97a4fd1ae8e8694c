// urbis-citybuild: a city's data folder from OpenStreetMap data.
//
// Usage: urbis-citybuild [--sample-transport N] [--sample-offers N] [--sample-map-banners] [--photos DIR]
//                        [--schema DIR] [--maki DIR] [--town NAME] [--gtfs PATH] INPUT OUTDIR
#include <QFileInfo>
#include <QGuiApplication>

#include "command_line.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "builder.h"
#include "regular_file.h"
#include "map/render/text_measurer.h"
#include "osm_input.h"

namespace {

const char kUsage[] =
                 "usage: urbis-citybuild [--sample-transport N] [--sample-offers N] [--sample-map-banners] [--photos DIR]\n"
                 "                       [--offer-photos DIR] [--help-file FILE] [--article FILE]\n"
                 "                       [--schema DIR] [--maki DIR] [--town NAME] [--gtfs PATH] INPUT OUTDIR\n"
                 "  INPUT   an OpenStreetMap file (.osm, .osm.bz2, .osm.pbf)\n"
                 "  OUTDIR  receives BASE/ (data.dat, user.dat, photo.dat), Default.lib and Znaki.lib\n"
                 "  --schema  the dist folder of @openstreetmap/id-tagging-schema (category names)\n"
                 "  --maki    the icons folder of @mapbox/maki (icon libraries)\n"
                 "  --gtfs    a GTFS feed (folder or .zip) whose stops and routes on the map are added\n"
                 "  --sample-map-banners  two free advertising places on the map near the city's point\n"
                 "  --help-file FILE  a compiled help file (.chm) stored as the program's help\n"
                 "  --article FILE    a compiled help file (.chm) stored as the banner firm's sample article\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = urbis::tools::StandardOptions(argc, argv, "urbis-citybuild", kUsage); status >= 0) return status;
    urbis::citybuild::TBuildOptions options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--sample-transport") options.SampleTransport = std::atoi(value().c_str());
        else if (a == "--sample-offers") options.SampleOffers = std::atoi(value().c_str());
        else if (a == "--sample-map-banners") options.SampleMapBanners = true;
        else if (a == "--photos") options.PhotosDir = value();
        else if (a == "--offer-photos") options.OfferPhotosDir = value();
        else if (a == "--schema") options.SchemaDir = value();
        else if (a == "--maki") options.MakiDir = value();
        else if (a == "--town") options.Town = value();
        else if (a == "--gtfs") options.GtfsPath = value();
        else if (a == "--help-file") options.HelpFile = value();
        else if (a == "--article") options.ArticleFile = value();
        else if (!a.empty() && a[0] == '-') return urbis::tools::UnknownOption("urbis-citybuild", argv[i]);
        else positional.push_back(a);
    }
    if (positional.size() != 2) return Usage();
    // Qt comes up once the command line is known good: a refusal says one line only.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    urbis::InstallFontSubstitutions();
    options.OutDir = positional[1];
    const auto start = std::chrono::steady_clock::now();
    auto progress = [&](const char* step) {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "urbis-citybuild: [%6.1f s] %s\n", s, step);
    };
    options.Progress = progress;
    try {
        // Refused before anything is made: a FIFO would wait for ever.
        urbis::citybuild::RequireRegularFile(positional[0]);
        if (!options.GtfsPath.empty() && !QFileInfo(QString::fromStdString(options.GtfsPath)).isDir())
            urbis::citybuild::RequireRegularFile(options.GtfsPath);
        const urbis::citybuild::TOsmData data = urbis::citybuild::ReadOsm(positional[0], progress);
        if (data.DroppedForBrokenTags > 0)
            std::fprintf(stderr, "urbis-citybuild: %zu objects left out: their tags hold a zero byte\n",
                         data.DroppedForBrokenTags);
        const urbis::citybuild::TInputOrder& order = data.Order;
        if (order.Sorted > 0)
            std::printf("input out of order: %zu of %zu objects out of place, %zu sorted, %zu listed twice\n",
                        order.OutOfPlace, order.Objects, order.Sorted, order.Duplicates);
        if (order.SplitWays > 0)
            std::printf("ways longer than %zu nodes, split into pieces: %zu\n", urbis::citybuild::kMaxWayNodes,
                        order.SplitWays);
        const auto r = urbis::citybuild::BuildCity(data, options);
        progress("готово");
        std::printf("objects: %d polygons, %d lines, %d texts, %d points, %d notes\n", r.Polygons, r.Lines, r.Texts,
                    r.Points, r.Notes);
        std::printf("buildings: %d, with addresses: %d\n", r.Buildings, r.BuildingsWithAddress);
        std::printf("firms: %d, with phones: %d\n", r.Firms, r.FirmsWithPhones);
        std::printf("categories by level: %d %d %d %d\n", r.CategoriesByLevel[0], r.CategoriesByLevel[1],
                    r.CategoriesByLevel[2], r.CategoriesByLevel[3]);
        if (r.SeaPolygons > 0)
            std::printf("sea: %d polygons from the coastline (%d loose ends taken to the edge)\n", r.SeaPolygons,
                        r.CoastLooseEnds);
        std::printf("categories: %d named alike merged, %d folded into their parents, %d parents with «— прочие»\n",
                    r.CategoriesMerged, r.CategoriesFolded, r.CategoriesWithOthers);
        std::printf("firm addresses: own %d, from their building %d, own street only %d, street of a building within 30 m %d, "
                    "none %d\n",
                    r.FirmAddresses.Own, r.FirmAddresses.FromBuilding, r.FirmAddresses.OwnStreetOnly,
                    r.FirmAddresses.NearbyStreet, r.FirmAddresses.None);
        std::printf("stops: %d, routes: %d, offers: %d\n", r.Stops, r.Routes, r.Offers);
        std::printf("route relations left out: %d (not city transport: %d, no stop or platform on the map: %d)\n",
                    r.RouteRelationsOfOtherKinds + r.RouteRelationsWithoutStops, r.RouteRelationsOfOtherKinds,
                    r.RouteRelationsWithoutStops);
        if (!options.GtfsPath.empty())
            std::printf("transit feed left out: %d stops beyond the map, %d routes with no stop on it, "
                        "%d routes of other kinds (air, taxi)\n",
                        r.StopsOutside, r.RoutesOutside, r.RoutesOfOtherKinds);
        std::printf("rings left out: %d (fewer than three points: %d, unclosed: %d, broken multipolygons: %d, "
                    "longer than a way may be: %d); crossing themselves, kept as drawn: %d\n",
                    r.DroppedRings.Total(), r.DroppedRings.TooFewPoints, r.DroppedRings.Unclosed,
                    r.DroppedRings.BrokenMultipolygon, r.DroppedRings.TooLong, r.RingsKeptAsDrawn);
        std::printf("map blob: %lld bytes\n", static_cast<long long>(r.BlobBytes));
        std::printf("build time: %.1f s\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "urbis-citybuild: %s\n", e.what());
        return 1;
    }
    return 0;
}
