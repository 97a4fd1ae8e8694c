// The directory's HTML views on a whole city's firm list: filling the grid
// with 10,000 firm rows, and one frame of scrolling through it (goal: well
// under 16 ms a frame). A frame is what the user waits for: the scroll, the
// rows that come into view laid out and sized, the paint, and the events the
// view posts to itself on the way.
// And the rubricator's filter over a tree of about 5,000 categories (goal:
// under 16 ms), alone and with the panel showing its result.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <chrono>
#include <random>

#include "directory/category_tree.h"
#include "directory/html_views.h"
#include "directory/pictures.h"
#include "directory/rubricator.h"
#include "bench_support.h"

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

// ---- the rubricator ---------------------------------------------------------------------------------

// 32 top categories of five sub-categories, four levels deep: 4,992 in all,
// half of them with synonyms.
std::vector<TCategoryRow> Categories() {
    const char* const words[] = {"Аптеки", "кафе", "Ремонт", "окна", "двери", "Магазины", "обуви", "одежды", "Услуги",
                                 "Строительство", "материалы", "Автосервис", "шины", "Медицина", "стоматология",
                                 "Образование", "курсы", "Туризм", "гостиницы", "Бытовая", "техника", "Продукты",
                                 "питания", "Мебель", "на", "заказ", "Юридические", "нотариусы", "Спорт", "фитнес"};
    std::mt19937 random(11);
    auto phrase = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i) text += (i ? QStringLiteral(" ") : QString()) + QString::fromUtf8(words[random() % std::size(words)]);
        return text;
    };
    std::vector<TCategoryRow> rows;
    int32_t next = 1;
    auto add = [&](auto&& self, int32_t link, int level) -> void {
        const int32_t id = next++;
        rows.push_back({id, link, phrase(1 + static_cast<int>(random() % 3)) + QLatin1Char(' ') + QString::number(id),
                        random() % 2 ? phrase(2 + static_cast<int>(random() % 4)) : QString()});
        if (level < TCategoryTree::kLevels)
            for (int i = 0; i < 5; ++i) self(self, id, level + 1);
    };
    for (int i = 0; i < 32; ++i) add(add, 0, 1);
    return rows;
}

const char* const kQueries[] = {"кафе", "стоматология", "а", "нотариусы ремонт", "xyzzy"};

void BM_FilterTree(benchmark::State& state) {
    TCategoryTree tree;
    tree.BuildTree(Categories());
    const QString query = QString::fromUtf8(kQueries[state.range(0)]);
    for (auto _ : state) {
        tree.FilterTree(query);
        benchmark::DoNotOptimize(tree.Nodes().data());
    }
    int shown = 0;
    auto count = [&](auto&& self, const std::vector<TCategoryNode>& nodes) -> void {
        for (const auto& n : nodes) {
            ++shown;
            self(self, n.Children);
        }
    };
    count(count, tree.Nodes());
    state.counters["shown"] = shown;
    state.SetLabel(kQueries[state.range(0)]);
}
BENCHMARK(BM_FilterTree)->DenseRange(0, std::size(kQueries) - 1)->Unit(benchmark::kMillisecond);

// What the user waits for after the filter delay: the filter, the tree's
// model reset, every node expanded (or all collapsed), and the next frame.
void BM_RubricatorFilterFrame(benchmark::State& state) {
    TFrameRubrikator panel;
    panel.resize(297, 255);
    panel.BuildTree(Categories());
    panel.SetTreeEnabled(true);
    panel.show();
    QApplication::processEvents();
    const QString query = QString::fromUtf8(kQueries[state.range(0)]);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        panel.FilterTree(query);
        panel.TreeView()->viewport()->repaint();
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        panel.FilterTree(QString());
        QApplication::processEvents();
    }
    state.SetLabel(kQueries[state.range(0)]);
}
BENCHMARK(BM_RubricatorFilterFrame)->DenseRange(0, std::size(kQueries) - 1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    return urbis::bench::RunUnderQt<QApplication>(argc, argv);
}
