// urbis-cli render: one view of a map drawn exactly as the window draws it:
// the same render job, with the same city rules.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli.h"
#include "data/data_module.h"
#include "map/render/city_style.h"
#include "map/render/render_job.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"
#include "map/render/text_measurer.h"

namespace urbis::cli {

int LoadMapFromArgs(const MapSourceArgs& src, TDataMap& map);

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "urbis-cli";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QGuiApplication(argc, argv);  // lives as long as the process
        InstallFontSubstitutions();
        return a;
    }();
    (void)app;
}

TQtTextMeasurer& QtTextMeasurer() {
    EnsureApplication();
    static TQtTextMeasurer measurer;
    return measurer;
}

namespace {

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

}  // namespace

int Render(const Args& args) {
    MapSourceArgs src;
    std::optional<std::pair<double, double>> centre;
    double scale = 0, width = 1024, height = 768;
    bool quality = false, view3d = false;
    std::string icons, out;
    auto other = [&](const Args& a, size_t i) -> size_t {
        const bool hasValue = i + 1 < a.size();
        double x, y;
        if (a[i] == "--quality") return quality = true, 1;
        if (a[i] == "--3d") return view3d = true, 1;
        if (!hasValue) return 0;
        const std::string& v = a[i + 1];
        if (a[i] == "--center" && ParsePair(v, ',', x, y)) return centre = std::make_pair(x, y), 2;
        if (a[i] == "--size" && ParsePair(v, 'x', width, height)) return 2;
        if (a[i] == "--scale") {
            try {
                scale = std::stod(v);
            } catch (const std::exception&) {
                return 0;
            }
            return 2;
        }
        if (a[i] == "--icons") return icons = v, 2;
        if (a[i] == "-o") return out = v, 2;
        return 0;
    };
    if (!ParseArgs(args, src, other) || out.empty() || width < 1 || height < 1 || width > 20000 || height > 20000 ||
        scale < 0)
        return Fail("usage: urbis-cli render (--blob F | --stream F | --data DIR) [--center X,Y] [--scale S] [--size WxH] "
                    "[--quality] [--3d] [--icons DIR] -o OUT.png",
                    2);

    QtTextMeasurer();  // Qt's application before any picture or font
    TDataMap map;
    TMapView view(map);
    TMapSearch search(map, view);
    TMpxIcon iconLibraries;
    // The city is drawn by the program's own rules, options first: the data
    // folder's project settings are laid over them as the program lays them.
    TCityStyle city;
    TCityStyle::SetMapOptions(map.Options);
    map.SetFilter(true);
    if (int status = LoadMapFromArgs(src, map)) return status;
    QColor background(0, 128, 0);
    // A data folder is drawn as the program draws it: its categories by
    // scale, its background, its icon libraries.
    std::unique_ptr<data::TDM> dm;
    if (!src.data.empty()) {
        dm = std::make_unique<data::TDM>(&map);
        if (!OpenDataFolder(*dm, src.data)) return 1;
        dm->OnSetBackgroundColor = [&](int32_t c) { background = ColorOf(c); };
        dm->ApplyProjectSettings();
        const data::TProjectRecord p = dm->Project();
        city.State.ColorSelect = p.ColorSelect;
        city.State.ColorSearch = p.ColorSearch;
        if (icons.empty()) icons = src.data;
    }
    if (!icons.empty()) {
        // Library files are matched without regard to case.
        const QDir dir(QString::fromStdString(icons));
        for (const char* wanted : {"default.lib", "znaki.lib"})
            for (const QString& file : dir.entryList(QDir::Files))
                if (file.toLower() == wanted) iconLibraries.LoadLibrary(dir.filePath(file).toStdString());
    }
    search.SetUseIndex(true);
    map.Options.UseGDIPlus = quality;
    map.Options.View3D = view3d || (dm && map.Options.View3D);
    if (dm) {  // the program opens on the project's home point
        const data::TProjectRecord p = dm->Project();
        if (!centre) centre = std::pair{p.PointX, p.PointY};
        if (scale <= 0) scale = p.Scale;
    }
    if (scale <= 0) scale = map.Header().Scale > 0 ? map.Header().Scale : 100;
    if (dm) dm->UpdateCategoryScaleVisibility(scale);

    TMapRenderSettings settings;
    settings.Size = QSize(static_cast<int>(width), static_cast<int>(height));
    settings.Scale = scale;
    if (centre) {
        settings.XWind = static_cast<float>(centre->first - width * 50.0 / scale);
        settings.YWind = static_cast<float>(centre->second - height * 50.0 / scale);
    } else {
        settings.XWind = map.Header().XWind;
        settings.YWind = map.Header().YWind;
    }
    settings.Options = map.Options;
    settings.BackgroundColor = background;
    settings.VisibleCategories = &map.VisibleCategories();
    city.Apply(settings, map);

    QImage picture(settings.Size, QImage::Format_RGB32);
    {
        QPainter p(&picture);
        TMapRenderJob job(map, settings, iconLibraries.LibraryCount() > 0 ? &iconLibraries : nullptr, &search.Index());
        job.Render(p);
    }
    if (!picture.save(QString::fromStdString(out), "PNG")) return Fail("cannot write " + out);
    std::printf("%s: %dx%d at scale %g, window (%g, %g)\n", out.c_str(), static_cast<int>(width),
                static_cast<int>(height), settings.Scale, static_cast<double>(settings.XWind),
                static_cast<double>(settings.YWind));
    return 0;
}

}  // namespace urbis::cli
