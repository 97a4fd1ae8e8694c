// Printing the whole demo city (URBIS_CITY) at 1:10,000 on A4 sheets: into
// one PDF through the printer, against the same sheets drawn by the same
// printer code into 300-dpi pictures saved as PNG files, in one run. Reports
// the time and the file size per sheet of each, and their ratio.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <chrono>

#include "demo_city.h"
#include "map/interact/map_print.h"
#include "map/interact/map_print_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;
using urbis::bench::DemoCity;
constexpr int kScale = 10000;
constexpr int kPngDpi = 300;

// The printer as the print dialog leaves it after "Всю карту", "По выбору" 1:10,000,
// from a screen that shows the map at that scale.
urbis::TMapPrinter CityPrinter(DemoCity& c) {
    const double screenScale = 100 * 96 / 25.4 * c.map.Mashtab() / kScale;
    urbis::TCityStyle::FollowScale(c.map.Options, screenScale);
    c.dm->UpdateCategoryScaleVisibility(screenScale);
    c.view.SetScale(screenScale);
    c.map.RecalcExtents();
    urbis::TMapPrinter printer(c.map, c.painter.Settings(), &c.icons, &c.search.Index());
    printer.Settings.PrintRegion = urbis::AllMap;
    printer.Settings.MashtabPrint = urbis::S_Custom;
    printer.Settings.SetCustomMashtab(kScale);
    printer.Settings.Mashtab = true;
    printer.PrintTitle = QStringLiteral("Астана");
    printer.View = {c.view.XWind(), c.view.YWind(), c.view.Scale(), c.view.ClientWidth(), c.view.ClientHeight()};
    return printer;
}

void BM_WholeCityPdfVersusPng(benchmark::State& state) {
    DemoCity* c = urbis::bench::TheDemoCity();
    if (!c) {
        state.SkipWithError("URBIS_CITY does not name a demo city");
        return;
    }
    urbis::TMapPrinter printer = CityPrinter(*c);
    QTemporaryDir out;
    double pdfSeconds = 0, pngSeconds = 0, pdfBytes = 0, pngBytes = 0;
    int sheets = 0;
    for (auto _ : state) {
        // The PDF: one document of every sheet.
        QPrinter pdf(QPrinter::HighResolution);
        const QString pdfFile = out.filePath(QStringLiteral("city.pdf"));
        urbis::SetUpPdfPrinter(pdf, pdfFile, QPageSize(QPageSize::A4));
        auto t0 = Clock::now();
        QString error;
        if (!printer.Print(pdf, false, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        auto t1 = Clock::now();
        pdfSeconds += std::chrono::duration<double>(t1 - t0).count();
        pdfBytes += static_cast<double>(QFileInfo(pdfFile).size());

        // The same sheets as pictures: an A4 page at 300 dpi each, saved as PNG.
        const QSize page = QPageSize(QPageSize::A4).sizePixels(kPngDpi);
        QImage picture(page, QImage::Format_RGB32);
        int saved = 0;
        auto save = [&] {
            const QString file = out.filePath(QStringLiteral("sheet-%1.png").arg(++saved));
            if (!picture.save(file, "PNG")) return false;
            pngBytes += static_cast<double>(QFileInfo(file).size());
            QFile::remove(file);
            picture.fill(Qt::white);
            return true;
        };
        picture.fill(Qt::white);
        t0 = Clock::now();
        {
            QPainter p(&picture);
            if (!printer.PrintTo(p, kPngDpi, save, false, &error)) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
        }
        save();
        t1 = Clock::now();
        pngSeconds += std::chrono::duration<double>(t1 - t0).count();
        sheets = saved;
    }
    const double n = static_cast<double>(state.iterations()) * sheets;
    state.counters["sheets"] = sheets;
    state.counters["pdf_ms_per_sheet"] = pdfSeconds * 1000 / n;
    state.counters["png_ms_per_sheet"] = pngSeconds * 1000 / n;
    state.counters["pdf_per_png_time"] = pdfSeconds / pngSeconds;
    state.counters["pdf_kb_per_sheet"] = pdfBytes / 1024 / n;
    state.counters["png_kb_per_sheet"] = pngBytes / 1024 / n;
    state.SetLabel("1:10,000, A4, PNG at 300 dpi");
}
BENCHMARK(BM_WholeCityPdfVersusPng)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    urbis::InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
