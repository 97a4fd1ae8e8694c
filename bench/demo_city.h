// The demo city (URBIS_CITY names its data folder) opened as the program
// opens it: its data module, map, icon libraries and the city's drawing
// rules on a screen's painter of 1920 x 1080.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "data/data_module.h"
#include "map/render/city_style.h"
#include "map/render/map_painter.h"
#include "map/render/text_measurer.h"

namespace urbis::bench {

struct DemoCity {
    urbis::TQtTextMeasurer measurer;
    urbis::TDataMap map;
    urbis::TMapView view{map};
    urbis::TMapSearch search{map, view};
    urbis::TMpxIcon icons;
    urbis::TCityStyle city;
    urbis::TMapPainter painter{map, view, search};
    QTemporaryDir userFolder;
    std::unique_ptr<urbis::data::TDM> dm;
    urbis::data::TProjectRecord project;
    bool ok = false;
    static constexpr double kStreetScale = 250;  // 2.5 pixels a metre: house numbers and 3-D buildings

    explicit DemoCity(const QString& folder) {
        map.SetTextMeasurer(&measurer);
        city.Attach(map, painter);
        dm = std::make_unique<urbis::data::TDM>(&map);
        dm->SetLocation(folder, userFolder.path());
        dm->ConvertAutoIncFields();
        if (!dm->OpenDatabases()) return;
        dm->OnSetBackgroundColor = [this](int32_t c) { painter.BackgroundColor = urbis::ColorOf(c); };
        dm->ApplyProjectSettings();
        project = dm->Project();
        const QByteArray blob = dm->MapBlob();
        if (!map.LoadMapBlob(urbis::data::AsBytes(blob)).Ok) return;
        const QDir dir(folder);
        for (const char* name : {"Default.lib", "Znaki.lib"})
            icons.LoadLibrary(dir.filePath(urbis::data::FindNoCase(folder, QString::fromLatin1(name))).toStdString());
        painter.SetMpxMapIcon(&icons);
        view.SetClientSize(1920, 1080);
        search.SetUseIndex(true);
        ok = map.ObjectCount() > 0;
    }
    // The three views a reader moves between: a street with its house
    // numbers and 3-D buildings, a district, and the whole city.
    enum class TView { Street, District, WholeCity };
    static constexpr double kDistrictScale = 30;
    static const char* Name(TView v) {
        return v == TView::Street ? "street level" : v == TView::District ? "district" : "whole city";
    }
    // Quality is the smooth back-end with antialiased shapes and text, as
    // the window starts; otherwise the fast back-end without smoothing.
    void Show(bool quality, bool view3D, TView where = TView::Street) {
        map.Options.UseGDIPlus = quality;
        map.Options.AntiAliasing = quality ? urbis::data::kSmoothingHighQuality : urbis::data::kSmoothingNone;
        map.Options.View3D = view3D;
        double scale = where == TView::Street ? kStreetScale : kDistrictScale;
        float cx = static_cast<float>(project.PointX), cy = static_cast<float>(project.PointY);
        if (where == TView::WholeCity) {
            view.FitRect(map.MinX(), map.MinY(), map.MaxX(), map.MaxY());
            scale = view.Scale();
            cx = (map.MinX() + map.MaxX()) / 2;
            cy = (map.MinY() + map.MaxY()) / 2;
        }
        urbis::TCityStyle::FollowScale(map.Options, scale);
        dm->UpdateCategoryScaleVisibility(scale);
        painter.OptionsChanged();
        view.SetScale(scale);
        view.SetOrigin(static_cast<float>(cx - 1920 * 50.0 / scale), static_cast<float>(cy - 1080 * 50.0 / scale));
        painter.FullRedraw();
    }
};

// Returns null when URBIS_CITY is unset or empty, or when the city did not open. The attempt is
// made once, on the first call, and its outcome kept, null included; the caller does not own the
// pointer.
inline DemoCity* TheDemoCity() {
    static std::unique_ptr<DemoCity> city = [] {
        const QString folder = qEnvironmentVariable("URBIS_CITY");
        if (folder.isEmpty()) return std::unique_ptr<DemoCity>();
        auto c = std::make_unique<DemoCity>(folder);
        return c->ok ? std::move(c) : std::unique_ptr<DemoCity>();
    }();
    return city.get();
}

}  // namespace urbis::bench
