// The directory's HTML views on a whole city's firm list: filling the grid
// with 10,000 firm rows, and one frame of scrolling through it (goal: well
// under 16 ms a frame). A frame is what the user waits for: the scroll, the
// rows that come into view laid out and sized, the paint, and the events the
// view posts to itself on the way.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <chrono>
#include <random>

#include "directory/html_views.h"
#include "directory/pictures.h"

namespace {

using namespace urbis::directory;
using Clock = std::chrono::steady_clock;

constexpr int kFirms = 10000;
constexpr int kBanners = 100;

const char* const kWords[] = {"ТОО", "Аптека", "Кафе", "Жемчужина", "Строй", "Сервис", "Городская", "Поликлиника",
                              "Автомойка", "Торговый", "дом", "Электро", "Мастер", "Шиномонтаж", "Ресторан", "Восток",
                              "Евразия", "Центр", "Оптика", "Ломбард"};

// Rows as the firm list writes them: a banner on one firm in eight, the
// comment and article icons on some, then the name.
std::vector<THtmlRow> FirmRows() {
    std::mt19937 random(7);
    std::vector<THtmlRow> rows;
    rows.reserve(kFirms);
    for (int i = 0; i < kFirms; ++i) {
        QString html;
        if (i % 8 == 0) html += QStringLiteral(R"(<IMG width="100%" src="#%1"><BR>)").arg(i % kBanners);
        if (i % 5 == 0) html += QStringLiteral(R"(<IMG src="comment">)");
        if (i % 7 == 0) html += QStringLiteral(R"(<IMG src="page">)");
        QString name;
        const int words = 1 + static_cast<int>(random() % 6);
        for (int w = 0; w < words; ++w) name += QString::fromUtf8(kWords[random() % std::size(kWords)]) + QLatin1Char(' ');
        html += QStringLiteral(R"(<font color="#254117"> <b>)") + name + QString::number(i) + QStringLiteral("</b></font  >");
        rows.push_back({html, TFirmRowData{i, true, rows.size() % 2 ? 0xF8F8F8 : 0xEAEAEA, false, true}});
    }
    return rows;
}

std::map<QString, QImage> Pictures() {
    std::map<QString, QImage> pictures;
    LoadBasePictures(pictures);
    for (int i = 0; i < kBanners; ++i) {
        QImage banner(270, 40 + i % 30, QImage::Format_RGB32);
        banner.fill(QColor::fromHsv(i * 3 % 360, 120, 220));
        pictures[QLatin1Char('#') + QString::number(i)] = banner;
    }
    return pictures;
}

// The firm list's size on the main window.
struct TGrid {
    TGrid() {
        grid.resize(297, 700);
        grid.SetPictures(Pictures());
        grid.show();
        QApplication::processEvents();
    }
    THtmlGrid grid;
};

void BM_FillGrid(benchmark::State& state) {
    TGrid g;
    const std::vector<THtmlRow> rows = FirmRows();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        g.grid.Rows().SetRows(rows);
        if (state.range(0)) {  // and the first frame on screen
            g.grid.viewport()->repaint();
            QApplication::processEvents();
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        g.grid.Rows().Clear();
        g.grid.Delegate().ClearCache();
        QApplication::processEvents();
    }
    state.SetLabel(state.range(0) ? "rows + first frame" : "rows");
}
BENCHMARK(BM_FillGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// One frame of scrolling down by `step` pixels: 60 is a wheel notch (rows
// seen before come back from the cache), 700 a page (every row on screen is
// new and laid out for the first time).
void BM_ScrollFrame(benchmark::State& state) {
    TGrid g;
    g.grid.Rows().SetRows(FirmRows());
    QApplication::processEvents();
    QScrollBar* bar = g.grid.verticalScrollBar();
    const int step = static_cast<int>(state.range(0));
    int frames = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        int next = bar->value() + step;
        if (next > bar->maximum()) next = 0;
        bar->setValue(next);
        g.grid.viewport()->repaint();
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        ++frames;
    }
    state.counters["cached_docs"] = g.grid.Delegate().CachedDocuments();
    state.SetLabel(step >= 700 ? "page: all rows new" : "wheel notch");
}
BENCHMARK(BM_ScrollFrame)->Arg(60)->Arg(700)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
