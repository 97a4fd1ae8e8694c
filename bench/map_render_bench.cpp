// Drawing a city-sized map at 1920 x 1080: full redraws at street level and
// of the whole city with both back-ends, scrolling by shifting against a full
// redraw of the same view, and choosing what to draw against drawing it.
// With URBIS_CITY naming a data folder (the demo city), its street-level
// frame is also set beside Mapnik drawing the same polygons and lines
// (bench/mapnik_frame.py, Debian's python3-mapnik), the 3-D pass is timed
// on its own, and a 50-pixel scroll is set beside a full redraw there.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include "data/data_module.h"
#include "map/render/city_style.h"
#include "map/render/map_painter.h"
#include "map/render/text_measurer.h"
#include "demo_city.h"
#include "sample_city.h"

namespace {

using urbis::bench::DemoCity;
using urbis::bench::TheDemoCity;
using Clock = std::chrono::steady_clock;
constexpr int32_t kObjects = 200000;

struct City {
    urbis::TQtTextMeasurer measurer;
    urbis::TDataMap map;
    urbis::TMapView view{map};
    urbis::TMapSearch search{map, view};
    urbis::TMapPainter painter{map, view, search};
    City() {
        map.SetTextMeasurer(&measurer);
        urbis::BuildSampleCity(map, {.ObjectCount = kObjects, .Seed = 3, .WithPictures = true});
        view.SetClientSize(1920, 1080);
        search.SetUseIndex(true);
    }
    void Show(bool wholeCity, bool quality) {
        map.Options.UseGDIPlus = quality;
        map.Options.AntiAliasing = quality ? urbis::data::kSmoothingHighQuality : urbis::data::kSmoothingNone;
        painter.OptionsChanged();
        if (wholeCity) {
            // The whole city filling the view (not fitted inside it), so that
            // a scroll moves over the city and not over the margin past its edge.
            const double fill = std::max(1920.0 / (map.MaxX() - map.MinX()), 1080.0 / (map.MaxY() - map.MinY())) * 100;
            view.SetScale(fill);
            map.Header().XWind = static_cast<float>((map.MinX() + map.MaxX()) / 2 - 1920 * 50.0 / fill);
            map.Header().YWind = static_cast<float>((map.MinY() + map.MaxY()) / 2 - 1080 * 50.0 / fill);
        } else {
            // A street-level view of the generated city (whose blocks are
            // sparser than a real centre's): about 4 x 2 blocks.
            view.SetScale(60);
            view.SetOrigin(-1600, -900);
        }
    }
};

City& TheCity() {
    static City city;
    return city;
}

void BM_FullRedraw(benchmark::State& state) {
    City& c = TheCity();
    c.Show(state.range(0) == 1, state.range(1) == 1);
    double lists = 0, drawing = 0;
    for (auto _ : state) {
        c.painter.FullRedraw();
        lists += c.painter.LastListSeconds;
        drawing += c.painter.LastDrawSeconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = (lists + drawing) * 1000 / n;
    state.counters["choose_ms"] = lists * 1000 / n;
    state.counters["draw_ms"] = drawing * 1000 / n;
    state.counters["choose_share"] = lists / (lists + drawing);
    state.SetLabel(std::string(state.range(0) ? "whole city" : "street level") + (state.range(1) ? ", quality" : ", fast"));
}
BENCHMARK(BM_FullRedraw)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// A 50-pixel scroll by shifting, and a full redraw of the view it ends at, in turn.
void BM_ScrollVersusFullRedraw(benchmark::State& state) {
    City& c = TheCity();
    c.Show(state.range(0) == 1, state.range(1) == 1);
    c.painter.FullRedraw();
    double scroll = 0, full = 0;
    int direction = 2;
    for (auto _ : state) {
        auto t0 = Clock::now();
        c.view.ScrollImage(direction, 50, 0);
        auto t1 = Clock::now();
        c.painter.FullRedraw();
        auto t2 = Clock::now();
        scroll += std::chrono::duration<double>(t1 - t0).count();
        full += std::chrono::duration<double>(t2 - t1).count();
        direction = direction == 2 ? 0 : 2;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["scroll_ms"] = scroll * 1000 / n;
    state.counters["full_ms"] = full * 1000 / n;
    state.counters["scroll_per_full"] = scroll / full;
    state.SetLabel(std::string(state.range(0) ? "whole city" : "street level") + (state.range(1) ? ", quality" : ", fast"));
}
BENCHMARK(BM_ScrollVersusFullRedraw)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// ---- the demo city, drawn as the program draws it -------------------------------------------

QString Hex(int32_t tcolor) { return urbis::ColorOf(tcolor).name(); }

// The polygons and lines the frame draws, as GeoJSON for Mapnik: map units
// with Y turned up, each with its fill, stroke and width in pixels.
QString ExportView(DemoCity& c, const QString& file) {
    const urbis::TMapRenderSettings s = c.painter.Settings();
    const QRectF w = s.ViewWindow();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return {};
    out.write("{\"type\":\"FeatureCollection\",\"features\":[\n");
    bool first = true;
    for (int32_t i = 0; i < c.map.ObjectCount(); ++i) {
        const urbis::TMpxMapObjectMem& rec = c.map.Object(i);
        if (rec.Kind != urbis::cPolygon && rec.Kind != urbis::cLine) continue;
        bool visible = s.VisibleCategories->Get(rec.Category);
        if (visible && s.ObjectFilter) s.ObjectFilter(rec, visible);
        const urbis::TMapBox b = urbis::BoundsBox(rec);
        if (!visible || b.MaxX < w.left() || b.MinX > w.right() || b.MaxY < w.top() || b.MinY > w.bottom()) continue;
        const auto pts = rec.Points();
        if (pts.size() < 2) continue;
        const bool polygon = rec.Kind == urbis::cPolygon;
        const double width = std::max(1.0, rec.Pen.Width * s.Scale / 100);
        if (!polygon && width < s.Options.mpLineWidthMin) continue;
        QByteArray f = first ? "" : ",\n";
        first = false;
        f += "{\"type\":\"Feature\",\"properties\":{\"fill\":\"";
        if (polygon && rec.Brush.Style == 0) f += Hex(rec.Brush.Color).toLatin1();
        f += "\",\"stroke\":\"" + Hex(rec.Pen.Color).toLatin1() + "\",\"width\":" + QByteArray::number(width, 'f', 2);
        f += polygon ? "},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[" : "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
        for (size_t k = 0; k <= pts.size() - (polygon ? 0 : 1); ++k) {
            const urbis::TMapPoint& p = pts[k % pts.size()];  // a polygon's ring closes on its first point
            f += (k ? "," : "") + QByteArray("[") + QByteArray::number(p.X, 'f', 2) + "," +
                 QByteArray::number(-p.Y, 'f', 2) + "]";
        }
        f += polygon ? "]]}}" : "]}}";
        out.write(f);
    }
    out.write("\n]}\n");
    return QStringLiteral("%1 %2 %3 %4").arg(w.left(), 0, 'f', 3).arg(w.top(), 0, 'f', 3).arg(w.right(), 0, 'f', 3).arg(w.bottom(), 0, 'f', 3);
}

// Mapnik's milliseconds for one frame of the exported view; none when it cannot run.
std::optional<double> MapnikFrame(DemoCity& c, const QString& file, int frames) {
    const QString box = ExportView(c, file);
    if (box.isEmpty()) return std::nullopt;
    QProcess p;
    QStringList args{QStringLiteral(URBIS_BENCH_DIR "/mapnik_frame.py"), file, "1920", "1080"};
    args += box.split(' ');
    args << c.painter.BackgroundColor.name() << QString::number(frames);
    // Debian's own interpreter, where python3-mapnik is installed.
    p.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"), args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return std::nullopt;
    bool ok = false;
    const double ms = p.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? std::optional(ms) : std::nullopt;
}

// Our frame and Mapnik's antialiased frame of the same polygons and lines,
// at street level, a district and the whole city; Mapnik is timed before
// and after ours so that both see the same machine.
void BM_DemoFrameAgainstMapnik(benchmark::State& state) {
    DemoCity* c = TheDemoCity();
    if (!c) return state.SkipWithError("URBIS_CITY names no data folder with a map");
    const auto where = static_cast<DemoCity::TView>(state.range(0));
    const bool quality = state.range(1) == 1;
    c->Show(quality, where == DemoCity::TView::Street, where);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("view.geojson"));
    const std::optional<double> before = MapnikFrame(*c, file, 10);
    if (!before) return state.SkipWithError("Mapnik could not draw the view (python3-mapnik missing?)");
    double ours = 0, labels = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        c->painter.FullRedraw();
        ours += std::chrono::duration<double>(Clock::now() - t0).count();
        labels += c->painter.LastLabelSeconds;
    }
    const std::optional<double> after = MapnikFrame(*c, file, 10);
    const double mapnik = (*before + after.value_or(*before)) / 2;
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours * 1000 / n;
    // Placing and drawing the labels, of the whole frame.
    state.counters["label_share"] = labels / ours;
    state.counters["labels"] = static_cast<double>(c->painter.Labels().size());
    state.counters["mapnik_ms"] = mapnik;
    state.counters["ours_per_mapnik"] = ours * 1000 / n / mapnik;
    state.SetLabel(std::string("demo city, ") + DemoCity::Name(where) + (quality ? ", smooth" : ", fast"));
}
BENCHMARK(BM_DemoFrameAgainstMapnik)->ArgsProduct({{0, 1, 2}, {1, 0}})->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The 3-D pass on its own: the same frame with and without extruded buildings, in turn.
void BM_DemoThreeDPass(benchmark::State& state) {
    DemoCity* c = TheDemoCity();
    if (!c) return state.SkipWithError("URBIS_CITY names no data folder with a map");
    double flat = 0, extruded = 0;
    for (auto _ : state) {
        for (const bool view3D : {false, true}) {
            c->Show(state.range(0) == 1, view3D);
            const auto t0 = Clock::now();
            c->painter.FullRedraw();
            (view3D ? extruded : flat) += std::chrono::duration<double>(Clock::now() - t0).count();
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["flat_ms"] = flat * 1000 / n;
    state.counters["with_3d_ms"] = extruded * 1000 / n;
    state.counters["pass_3d_ms"] = (extruded - flat) * 1000 / n;
    state.SetLabel(state.range(0) ? "demo city, quality" : "demo city, fast");
}
BENCHMARK(BM_DemoThreeDPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 50-pixel scroll by shifting against a full redraw of the view it ends at, in turn.
void BM_DemoScrollVersusFullRedraw(benchmark::State& state) {
    DemoCity* c = TheDemoCity();
    if (!c) return state.SkipWithError("URBIS_CITY names no data folder with a map");
    c->Show(state.range(0) == 1, true);
    double scroll = 0, full = 0, choose = 0;
    int direction = urbis::sdRight;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        c->view.ScrollImage(direction, 50, 0);
        const auto t1 = Clock::now();
        choose += c->painter.LastListSeconds;
        c->painter.FullRedraw();
        const auto t2 = Clock::now();
        scroll += std::chrono::duration<double>(t1 - t0).count();
        full += std::chrono::duration<double>(t2 - t1).count();
        direction = direction == urbis::sdRight ? urbis::sdLeft : urbis::sdRight;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["scroll_ms"] = scroll * 1000 / n;
    state.counters["full_ms"] = full * 1000 / n;
    state.counters["scroll_per_full"] = scroll / full;
    state.counters["strip_choose_ms"] = choose * 1000 / n;
    state.counters["labels"] = static_cast<double>(c->painter.Labels().size());
    state.SetLabel(state.range(0) ? "demo city, street level, smooth, labels" : "demo city, street level, fast, labels");
}
BENCHMARK(BM_DemoScrollVersusFullRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("urbis"));
    urbis::InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
