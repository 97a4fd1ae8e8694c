// urbis-citybuild: a city's data folder from OpenStreetMap data.
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <string>

#include "builder.h"
#include "regular_file.h"
#include "common/command_line.h"
#include "common/progress.h"
#include "map/render/text_measurer.h"
#include "osm_input.h"

namespace {

// Looks a step name up at run time in the "CityBuild" context, the same one the literals below
// use. The progress callbacks get their step names as plain strings and put them through here
// before showing them.
QString T(const char* text) { return QCoreApplication::translate("CityBuild", text); }

// The most memory the build has held (the kernel's high-water mark), 0 when unknown.
long long PeakMemoryMegabytes() {
    // The kernel gives one "name: value" line per figure, so lines are scanned until the VmHWM one
    // matches.
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    // Stays 0 when no line matches, which gives the same answer as a file that cannot be opened.
    long long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %lld kB", &kib) == 1) break;
    std::fclose(status);
    // Whole mebibytes, rounded down: 1572864 kB gives 1536, and 1000 kB gives 0.
    return kib / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin as it is
    // constructed. Offscreen lets the tool run without a display; a value the user has already set
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    urbis::InstallFontSubstitutions();
    urbis::InstallToolLanguage();
    // The help texts are translated right here, as the arguments are evaluated, so the application
    // object and the tool's language have to be in place by now.
    urbis::TCommandLine commandLine(
        QStringLiteral("urbis-citybuild"), QStringLiteral("[OPTIONS] INPUT OUTDIR"),
        QCoreApplication::translate("CityBuild", "Собирает папку данных города из файла OpenStreetMap.\n"
          "  INPUT   файл OpenStreetMap (.osm, .osm.bz2, .osm.pbf)\n"
          "  OUTDIR  получает BASE/ (data.dat, user.dat, photo.dat), Default.lib и Znaki.lib"));
    const QString n = QStringLiteral("N"), dir = QStringLiteral("DIR"), file = QStringLiteral("FILE");
    // The names given here are repeated as plain strings where the values are read after parsing;
    // renaming an option means changing both places.
    commandLine.Value({QStringLiteral("sample-transport")}, n, QCoreApplication::translate("CityBuild", "N маршрутов-примеров по настоящим улицам, когда в данных их нет"))
        .Value({QStringLiteral("sample-offers")}, n, QCoreApplication::translate("CityBuild", "N предложений недвижимости, отмеченных как примеры"))
        .Flag({QStringLiteral("sample-map-banners")}, QCoreApplication::translate("CityBuild", "два свободных рекламных места на карте у центра города"))
        .Value({QStringLiteral("photos")}, dir, QCoreApplication::translate("CityBuild", "фотографии зданий, файлы названы по ID объекта карты"))
        .Value({QStringLiteral("offer-photos")}, dir, QCoreApplication::translate("CityBuild", "фотографии для примеров предложений (urbis-samplephotos DIR)"))
        .Value({QStringLiteral("help-file")}, file, QCoreApplication::translate("CityBuild", "файл справки (.chm) программы"))
        .Value({QStringLiteral("article")}, file, QCoreApplication::translate("CityBuild", "файл справки (.chm) — пример статьи фирмы с баннера"))
        .Value({QStringLiteral("schema")}, dir, QCoreApplication::translate("CityBuild", "папка dist пакета @openstreetmap/id-tagging-schema (названия рубрик)"))
        .Value({QStringLiteral("maki")}, dir, QCoreApplication::translate("CityBuild", "папка icons пакета @mapbox/maki (библиотеки значков)"))
        .Value({QStringLiteral("town")}, QStringLiteral("NAME"), QCoreApplication::translate("CityBuild", "название города"))
        .Value({QStringLiteral("gtfs")}, QStringLiteral("PATH"), QCoreApplication::translate("CityBuild", "расписание GTFS (папка или .zip): его остановки и маршруты на карте"));
    // Has to precede Parse, so that the progress options are known to it; ModeOf reads the outcome
    // later.
    urbis::TProgress::AddOptions(commandLine);
    // Any status but kGoOn ends the run at once and becomes the exit code.
    if (const int status = commandLine.Parse(argc, argv); status != urbis::kGoOn) return status;
    urbis::citybuild::TBuildOptions options;
    // Counts must lie in 0..1000 and 0..100000. The second is not looked at when the first is
    // refused, so one run reports at most one of them.
    if (!commandLine.Integer(QStringLiteral("sample-transport"), options.SampleTransport, 0, 1000) ||
        !commandLine.Integer(QStringLiteral("sample-offers"), options.SampleOffers, 0, 100000))
        return commandLine.Mistaken();
    options.SampleMapBanners = commandLine.Has(QStringLiteral("sample-map-banners"));
    options.PhotosDir = commandLine.Utf8(QStringLiteral("photos"));
    options.OfferPhotosDir = commandLine.Utf8(QStringLiteral("offer-photos"));
    options.SchemaDir = commandLine.Utf8(QStringLiteral("schema"));
    options.MakiDir = commandLine.Utf8(QStringLiteral("maki"));
    options.Town = commandLine.Utf8(QStringLiteral("town"));
    // An empty path stands for no timetable: the file check and the feed's report lines below are
    // skipped for it.
    options.GtfsPath = commandLine.Utf8(QStringLiteral("gtfs"));
    options.HelpFile = commandLine.Utf8(QStringLiteral("help-file"));
    options.ArticleFile = commandLine.Utf8(QStringLiteral("article"));
    const QStringList positional = commandLine.Positional();
    // Exactly two are needed, the input first and the output folder second; both are indexed
    // without further checks after this.
    if (positional.size() != 2) return commandLine.UsageMistake();
    options.OutDir = positional[1].toStdString();
    // A steady clock, so that a change of the system time during a long build cannot distort the
    // reported duration.
    const auto start = std::chrono::steady_clock::now();
    urbis::TProgress progress(QStringLiteral("urbis-citybuild"), urbis::TProgress::ModeOf(commandLine));
    // Reading the file is the first part of the whole; building the rest.
    constexpr double kReading = 0.45;
    // Maps the build's own 0..1 onto the rest of the bar: done = 0.5 shows as 0.45 + 0.55 * 0.5 =
    // 0.725. The lambda holds progress by reference, so it may be called only while progress
    // lives.
    options.Progress = [&](const char* step, double done) { progress.Step(T(step), kReading + (1 - kReading) * done); };
    try {
        // Refused before anything is made: a FIFO would wait for ever.
        urbis::citybuild::RequireRegularFile(positional[0].toStdString());
        // A folder is let through, as a feed may be one; everything else, a path that does not
        // exist included, goes to the regular file check.
        if (!options.GtfsPath.empty() && !QFileInfo(QString::fromStdString(options.GtfsPath)).isDir())
            urbis::citybuild::RequireRegularFile(options.GtfsPath);
        // Reading fills the bar from 0 to 0.45, where the build's callback takes over: done = 0.5
        // shows as 0.225.
        urbis::citybuild::TOsmData data = urbis::citybuild::ReadOsm(
            positional[0].toStdString(), [&](const char* step, double done) { progress.Step(T(step), kReading * done); });
        // What the report tells of the input; the build lets go of the input itself.
        const size_t droppedForBrokenTags = data.DroppedForBrokenTags, nodesLeftOut = data.NodesLeftOut;
        // Copied before the move below, after which data must not be read for the report.
        const urbis::citybuild::TInputOrder order = data.Order;
        const auto r = urbis::citybuild::BuildCity(std::move(data), options);
        // The bar is completed and finished before the first line of the report is printed.
        progress.Step(QCoreApplication::translate("CityBuild", "готово"), 1);
        progress.Finish();
        // Goes through PrintError as a warning, while the rest of the report is printed to
        // standard output.
        if (droppedForBrokenTags > 0)
            urbis::PrintError(QCoreApplication::translate("CityBuild", "urbis-citybuild: пропущено объектов с нулевым байтом в тегах: %1")
                                  .arg(droppedForBrokenTags) + QLatin1Char('\n'));
        if (order.Sorted > 0)
            std::printf("input out of order: %zu of %zu objects out of place, %zu sorted, %zu listed twice\n",
                        order.OutOfPlace, order.Objects, order.Sorted, order.Duplicates);
        if (order.SplitWays > 0)
            std::printf("ways longer than %zu nodes, split into pieces: %zu\n", urbis::citybuild::kMaxWayNodes,
                        order.SplitWays);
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
        // The first number is the sum of the two in brackets: 3 of other kinds and 2 without stops
        // print as 5.
        std::printf("route relations left out: %d (not city transport: %d, no stop or platform on the map: %d)\n",
                    r.RouteRelationsOfOtherKinds + r.RouteRelationsWithoutStops, r.RouteRelationsOfOtherKinds,
                    r.RouteRelationsWithoutStops);
        // Depends on a feed having been given, not on the counts, so zeros are printed too and
        // show that nothing was left out.
        if (!options.GtfsPath.empty())
            std::printf("transit feed left out: %d stops beyond the map, %d routes with no stop on it, "
                        "%d routes of other kinds (air, taxi)\n",
                        r.StopsOutside, r.RoutesOutside, r.RoutesOfOtherKinds);
        if (!options.GtfsPath.empty()) std::printf("timetable: %d trips\n", r.Trips);
        // The rings kept as drawn are a separate count after the semicolon, not one of the reasons
        // for leaving a ring out.
        std::printf("rings left out: %d (fewer than three points: %d, unclosed: %d, broken multipolygons: %d, "
                    "longer than a way may be: %d); crossing themselves, kept as drawn: %d\n",
                    r.DroppedRings.Total(), r.DroppedRings.TooFewPoints, r.DroppedRings.Unclosed,
                    r.DroppedRings.BrokenMultipolygon, r.DroppedRings.TooLong, r.RingsKeptAsDrawn);
        // The cast makes the argument match %lld whatever integer type the field has.
        std::printf("map blob: %lld bytes\n", static_cast<long long>(r.BlobBytes));
        if (nodesLeftOut > 0)
            std::printf("tagged nodes left out (nothing the city shows, such as address points): %zu\n", nodesLeftOut);
        // The time covers reading and building but not the parsing of options; a peak of 0 MB
        // means it could not be found out.
        std::printf("build time: %.1f s, peak memory: %lld MB\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), PeakMemoryMegabytes());
    } catch (const std::exception& e) {
        // An exception may arrive in the middle of a step, so the progress display is ended here
        // too before the message is written.
        progress.Finish();
        std::fprintf(stderr, "urbis-citybuild: %s\n", e.what());
        return 1;
    }
    return 0;
}
