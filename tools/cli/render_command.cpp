// urbis-cli render: one view of a map drawn exactly as the window draws it:
// the same render job, with the same city rules.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>
#include <vector>
#include <memory>
#include <optional>
#include <string>

#include "cli.h"
#include "data/data_module.h"
#include "map/render/city_style.h"
#include "map/render/huge_bitmap.h"
#include "map/render/render_job.h"
#include "map/render/scale_bar.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"
#include "map/render/text_measurer.h"
#include "json_writer.h"

namespace urbis::cli {

// Defined in map_commands.cpp; the two signatures must stay the same.
int LoadMapFromArgs(const MapSourceArgs& src, TDataMap& map);

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "urbis-cli";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // The plain application the command line was read in gives way.
        delete QCoreApplication::instance();
        auto* a = new QGuiApplication(argc, argv);  // lives as long as the process
        InstallFontSubstitutions();
        InstallToolLanguage();
        return a;
    }();
    (void)app;
}

// LoadMapFromArgs calls this, so even commands that draw nothing, such as map-info, start Qt's
// application. It has to exist before the measurer is built.
TQtTextMeasurer& QtTextMeasurer() {
    EnsureApplication();
    static TQtTextMeasurer measurer;
    return measurer;
}

// Splits at the first separator and requires both halves to be used up: "1024x768" splits at 4,
// with 4 and 3 characters consumed. On failure a and b may already have been changed.
bool ParsePair(const std::string& text, char sep, double& a, double& b) {
    const size_t at = text.find(sep);
    if (at == std::string::npos) return false;
    try {
        size_t used1 = 0, used2 = 0;
        a = std::stod(text.substr(0, at), &used1);
        b = std::stod(text.substr(at + 1), &used2);
        return used1 == at && used2 == text.size() - at - 1;
    } catch (const std::exception&) {
        return false;
    }
}

QString FindIconFolder(const MapSourceArgs& src) {
    // A city's libraries lie beside its BASE folder: the data folder itself,
    // or the folder above BASE, or above a blob or stream kept in BASE.
    const QString folder = !src.data.empty()
                               ? QFileInfo(QString::fromStdString(src.data)).absoluteFilePath()
                               : QFileInfo(QString::fromStdString(src.blob.empty() ? src.stream : src.blob)).absolutePath();
    QStringList candidates{folder};
    if (QFileInfo(folder).fileName().compare(QLatin1String("BASE"), Qt::CaseInsensitive) == 0)
        candidates << QFileInfo(folder).absolutePath();
    for (const QString& candidate : candidates)
        for (const QString& file : QDir(candidate).entryList(QDir::Files))
            if (file.toLower() == QLatin1String("default.lib") || file.toLower() == QLatin1String("znaki.lib"))
                return candidate;
    return {};
}

TCliCity::TCliCity() = default;
// Defined where data_module.h is included, because destroying dm needs the complete type of
// data::TDM.
TCliCity::~TCliCity() = default;

int TCliCity::Open(const MapSourceArgs& src, std::string iconsDir) {
    QtTextMeasurer();  // Qt's application before any picture or font
    // The city is drawn by the program's own rules, options first: the data
    // folder's project settings are laid over them as the program lays them.
    TCityStyle::SetMapOptions(map.Options);
    map.SetFilter(true);
    if (int status = LoadMapFromArgs(src, map)) return status;
    // A data folder is drawn as the program draws it: its categories by
    // scale, its background, its icon libraries.
    if (!src.data.empty()) {
        dm = std::make_unique<data::TDM>(&map);
        if (!OpenDataFolder(*dm, src.data)) return 1;
        dm->OnSetBackgroundColor = [this](int32_t c) { background = ColorOf(c); };
        dm->ApplyProjectSettings();
        const data::TProjectRecord p = dm->Project();
        city.State.ColorSelect = p.ColorSelect;
        city.State.ColorSearch = p.ColorSearch;
        home = std::pair{p.PointX, p.PointY};
        homeScale = p.Scale;
    }
    if (iconsDir.empty()) iconsDir = FindIconFolder(src).toStdString();
    if (!iconsDir.empty()) {
        // Library files are matched without regard to case.
        const QDir dir(QString::fromStdString(iconsDir));
        for (const char* wanted : {"default.lib", "znaki.lib"})
            for (const QString& file : dir.entryList(QDir::Files))
                if (file.toLower() == wanted) icons.LoadLibrary(dir.filePath(file).toStdString());
    }
    search.SetUseIndex(true);
    return 0;
}

TMapRenderSettings TCliCity::Settings(QSize size, double scale, float xWind, float yWind) {
    if (dm) dm->UpdateCategoryScaleVisibility(scale);
    TMapRenderSettings settings;
    settings.Size = size;
    settings.Scale = scale;
    settings.XWind = xWind;
    settings.YWind = yWind;
    settings.Options = map.Options;
    settings.BackgroundColor = background;
    settings.VisibleCategories = std::make_shared<const TCategorySet>(map.VisibleCategories());
    city.Apply(settings, map);
    return settings;
}

namespace {

// FILE,X0,Y0,X1,Y1: a picture file over the map rectangle of its corners.
// The file name is all before the last four commas, so it may hold commas.
bool ParseRaster(const std::string& text, std::string& file, double (&corners)[4]) {
    size_t end = text.size();
    for (int k = 3; k >= 0; --k) {
        const size_t comma = text.rfind(',', end - 1);
        if (comma == std::string::npos || comma == 0) return false;
        const std::string number = text.substr(comma + 1, end - comma - 1);
        try {
            size_t used = 0;
            corners[k] = std::stod(number, &used);
            if (used != number.size() || !std::isfinite(corners[k])) return false;
        } catch (const std::exception&) {
            return false;
        }
        end = comma;
    }
    file = text.substr(0, end);
    return !file.empty();
}

// The frame's account of its labels: every one placed, with its four
// corners in output pixels and its font's pixel height (0 for a picture),
// and every one left out, with why.
std::string LabelAccount(const std::vector<TLabel>& placed, const std::vector<TLeftOutLabel>& leftOut) {
    JsonWriter j;
    j.BeginObject().Key("placed").BeginArray();
    for (const TLabel& l : placed) {
        j.BeginObject().Key("kind").String(LabelKindName(l.Kind)).Key("text").String(l.Text.toStdString());
        j.Key("box").BeginArray();
        for (const QPointF& corner : l.Box) j.BeginArray().Double(corner.x()).Double(corner.y()).EndArray();
        j.EndArray().Key("height").Double(l.Picture.isNull() ? l.Height : 0).EndObject();
    }
    j.EndArray().Key("left_out").BeginArray();
    for (const TLeftOutLabel& l : leftOut)
        j.BeginObject()
            .Key("kind").String(LabelKindName(l.Kind))
            .Key("text").String(l.Text.toStdString())
            .Key("why").String(l.Reason == TLeftOutLabel::Why::Collision ? "collision" : "size")
            .EndObject();
    j.EndArray().EndObject();
    return j.Text() + "\n";
}

}  // namespace

int Render(const Args& args) {
    TCommandLine commandLine = CommandLine();
    AddMapSource(commandLine);
    commandLine.Value({QStringLiteral("center")}, QStringLiteral("X,Y"), QCoreApplication::translate("Cli", "середина вида в единицах карты"))
        .Value({QStringLiteral("scale")}, QStringLiteral("S"), QCoreApplication::translate("Cli", "масштаб вида"))
        .Value({QStringLiteral("size")}, QStringLiteral("WxH"), QCoreApplication::translate("Cli", "размер рисунка в точках (по умолчанию 1024x768)"))
        .Flag({QStringLiteral("quality")}, QCoreApplication::translate("Cli", "со сглаживанием (так рисуется по умолчанию)"))
        .Flag({QStringLiteral("fast")}, QCoreApplication::translate("Cli", "быстро, без сглаживания"))
        .Flag({QStringLiteral("3d")}, QCoreApplication::translate("Cli", "объёмные здания"))
        .Value({QStringLiteral("icons")}, QStringLiteral("DIR"), QCoreApplication::translate("Cli", "папка с Default.lib и Znaki.lib"))
        .Value({QStringLiteral("raster")}, QStringLiteral("FILE,X0,Y0,X1,Y1"), QCoreApplication::translate("Cli", "рисунок на прямоугольнике карты между углами"))
        .Flag({QStringLiteral("raster-front")}, QCoreApplication::translate("Cli", "рисунки поверх объектов"))
        .Value({QStringLiteral("raster-alpha")}, QStringLiteral("A"), QCoreApplication::translate("Cli", "непрозрачность рисунков, 0…255"))
        .Value({QStringLiteral("labels")}, QStringLiteral("OUT.json"), QCoreApplication::translate("Cli", "отчёт о подписях кадра: размещённые и пропущенные (JSON)"))
        .Value({QStringLiteral("o")}, QStringLiteral("OUT.png"), QCoreApplication::translate("Cli", "файл PNG («-»: стандартный вывод)"));
    MapSourceArgs src;
    int rasterAlpha = 255;
    std::optional<std::pair<double, double>> centre;
    double scale = 0, width = 1024, height = 768, cx = 0, cy = 0;
    if (const int status = ParseCommand(commandLine, args, 0, 0); status != kGoOn) return status;
    if (!ReadMapSource(commandLine, src) || !commandLine.Integer(QStringLiteral("raster-alpha"), rasterAlpha, 0, 255) ||
        !commandLine.Pair(QStringLiteral("center"), QLatin1Char(','), cx, cy) ||
        !commandLine.Pair(QStringLiteral("size"), QLatin1Char('x'), width, height) ||
        !commandLine.Number(QStringLiteral("scale"), scale, 1e-9))
        return commandLine.Mistaken();
    if (width < 1 || height < 1 || width > 20000 || height > 20000)
        return commandLine.Mistake(QCoreApplication::translate("Cli", "--size: от 1x1 до 20000x20000 точек"));
    if (commandLine.Has(QStringLiteral("center"))) centre = std::make_pair(cx, cy);
    const std::string out = commandLine.Utf8(QStringLiteral("o")), icons = commandLine.Utf8(QStringLiteral("icons"));
    const std::string labels = commandLine.Utf8(QStringLiteral("labels"));
    if (out.empty()) return commandLine.Mistake(QCoreApplication::translate("Cli", "нужен -o OUT.png"));
    std::vector<std::string> rasters;
    for (const QString& r : commandLine.Texts(QStringLiteral("raster"))) rasters.push_back(r.toStdString());
    const bool rasterFront = commandLine.Has(QStringLiteral("raster-front")), fast = commandLine.Has(QStringLiteral("fast")),
               view3d = commandLine.Has(QStringLiteral("3d"));

    TCliCity c;
    if (int status = c.Open(src, icons)) return status;
    TDataMap& map = c.map;
    // Smooth, as the window starts, unless the fast back-end is asked for.
    if (fast && commandLine.Has(QStringLiteral("quality")))
        return commandLine.Mistake(QCoreApplication::translate("Cli", "--fast и --quality вместе нельзя"));
    map.Options.UseGDIPlus = !fast;
    map.Options.View3D = view3d || (c.dm && map.Options.View3D);
    if (!centre) centre = c.home;  // the program opens on the project's home point
    if (scale <= 0) scale = c.homeScale;
    if (scale <= 0) scale = map.Header().Scale > 0 ? map.Header().Scale : 100;

    float xWind = map.Header().XWind, yWind = map.Header().YWind;
    if (centre) {
        xWind = static_cast<float>(centre->first - width * 50.0 / scale);
        yWind = static_cast<float>(centre->second - height * 50.0 / scale);
    }
    TMapRenderSettings settings =
        c.Settings(QSize(static_cast<int>(width), static_cast<int>(height)), scale, xWind, yWind);

    // The raster underlay: each picture stretched over its corners' map rectangle.
    TMpxHugeBitmap raster;
    for (const std::string& r : rasters) {
        std::string file;
        double corners[4];
        if (!ParseRaster(r, file, corners))
            return commandLine.Mistake(QCoreApplication::translate("Cli", "--raster: нужно FILE,X0,Y0,X1,Y1: %1").arg(QString::fromStdString(r)));
        QString error;
        if (raster.AddTileFile(QString::fromStdString(file), QRectF(QPointF(corners[0], corners[1]),
                                                                     QPointF(corners[2], corners[3])),
                               &error) < 0)
            return Fail("raster: " + error.toStdString());
    }
    if (!rasters.empty()) {
        raster.SetLayerType(rasterFront ? mpxFront : mpxBack);
        raster.SetAlphaBlending(static_cast<uint8_t>(rasterAlpha));
        raster.SetEnabled(true);
        settings.ScanMap = &raster;
    }

    QImage picture(settings.Size, QImage::Format_RGB32);
    {
        QPainter p(&picture);
        TMapRenderJob job(map, settings, c.icons.LibraryCount() > 0 ? &c.icons : nullptr, &c.search.Index());
        job.Render(p);
        if (!labels.empty()) {
            const std::string account = LabelAccount(job.Placed, job.LeftOut);
            std::string error;
            if (!WriteOutput(labels, std::vector<uint8_t>(account.begin(), account.end()), error))
                return Fail(error.empty() ? "cannot write " + labels : error);
        }
        // Map units are metres: the ruler reads the picture's own scale.
        DrawScaleBar(p, picture.rect(), settings.Scale / 100 * settings.OutputFactor);
    }
    // A tile whose pixels could not be read leaves its place empty, and says so.
    for (int32_t i : raster.FailedTiles())
        std::fprintf(stderr, "raster: %s: %s\n", raster.Tile(i).Path.toStdString().c_str(),
                     raster.Tile(i).Error.toStdString().c_str());
    QByteArray png;
    QBuffer buffer(&png);
    std::string error;
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG") ||
        !WriteOutput(out, std::vector<uint8_t>(png.begin(), png.end()), error))
        return Fail(error.empty() ? "cannot write " + out : error);
    std::fprintf(AccountStream(out), "%s: %dx%d at scale %g, window (%g, %g)\n", out.c_str(), static_cast<int>(width),
                static_cast<int>(height), settings.Scale, static_cast<double>(settings.XWind),
                static_cast<double>(settings.YWind));
    // The picture is there, but not whole: the status says so.
    if (!raster.FailedTiles().empty()) return 1;
    return 0;
}

}  // namespace urbis::cli
