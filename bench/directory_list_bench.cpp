// The firm list panel (TFrameFirm) listing 10,000 firms of a generated city:
// the list rebuilt from the result list (the view listed again, the rows read
// from SQLite, the HTML made, the grid filled, the status text), the first
// frame after it, a frame of scrolling through the list by a wheel notch and
// by a page, and a firm's card opened in place. A frame is what the user
// waits for: the scroll, the rows coming into view laid out and sized, the
// paint, and the events the view posts to itself on the way (goal: under
// 16 ms). The panel stands at its size in the main window, 297 x 700.
//
// Two cities: one of 10,000 firms, all of them listed, and one of 100,000
// firms of which a search found 10,000; the rows and their addresses are read
// from the same tables, so the second shows what the city's size costs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "directory/directory_host.h"
#include "directory/firm_list.h"
#include "directory/firm_texts.h"
#include "directory/pictures.h"
#include "directory_city.h"
#include "map/interact/map_widget.h"
#include "bench_support.h"

namespace {

using namespace urbis;
using namespace urbis::directory;
using Clock = std::chrono::steady_clock;
using urbis::bench::AdvertMemo;
using urbis::bench::FirmName;
using urbis::bench::Pick;

constexpr int kListed = 10000;
constexpr int kPanelWidth = 297, kPanelHeight = 700;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// This thread's CPU time: what a figure is when another program shares the machine.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// ---- the city --------------------------------------------------------------------------------------

const char* const kStreets[] = {
    "АБАЯ",        "КЕНЕСАРЫ",    "РЕСПУБЛИКИ",  "ПОБЕДЫ",       "СЕЙФУЛЛИНА",      "БЕЙБИТШИЛИК", "ПУШКИНА",
    "АУЭЗОВА",     "ОТЫРАР",      "САРЫАРКА",    "ТУРАН",        "КАБАНБАЙ БАТЫРА", "КУНАЕВА",     "ДОСТЫК",
    "ЖЕНИС",       "ИМАНОВА",     "ГОГОЛЯ",      "БОГЕНБАЙ БАТЫРА", "ЖУБАНОВА",     "МАНГИЛИК ЕЛ", "АЛАШ",
    "БРУСИЛОВСКОГО", "ЦЕЛИНОГРАДСКАЯ", "КОШКАРБАЕВА", "АКМЕШИТ", "КАЖЫМУКАНА",    "ШОКАНА ВАЛИХАНОВА", "ТАШЕНОВА",
    "ЖАНСУГУРОВА", "ПЕТРОВА",     "ГЕТМАНСКАЯ",  "МОСКОВСКАЯ",   "ОМАРОВА",         "СЫГАНАК",     "ДИНМУХАМЕДА КОНАЕВА",
    "ШАРЛЯ ДЕ ГОЛЛЯ", "ХУСАЙНОВА", "КАЙЫМ МУХАМЕДХАНОВА", "ЖИРЕНШЕ", "АСАН ТАЙМАНОВА"};
const char* const kGroups[] = {"Медицина", "Торговля", "Услуги", "Питание", "Транспорт", "Образование"};
const char* const kDepartments[] = {"Отдел продаж", "Бухгалтерия", "Склад", "Филиал", "Сервисный центр"};
const char* const kRemarks[] = {"Звонить после обеда, спросить Айгерим.", "Хорошие цены, но долго ждать.",
                                "Были в марте, понравилось.", "Скидка 10% по карте клиента.",
                                "Не работают в праздники.\r\nЗаказ через сайт."};
const int32_t kFavouriteColours[] = {0xC0FFC0, 0xC0E0FF, 0xFFE0C0, 0};

// A banner as a publisher stores it: a Windows bitmap the width of the panel.
QByteArray Banner(int n) {
    QImage image(234, 40 + n % 4 * 10, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(n * 37 % 360, 140, 230));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

class TStatement {
public:
    TStatement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
            std::abort();
        }
    }
    ~TStatement() { sqlite3_finalize(m_st); }
    TStatement& Int(int col, int64_t v) { sqlite3_bind_int64(m_st, col, v); return *this; }
    TStatement& Text(int col, const std::string& s) {
        sqlite3_bind_text(m_st, col, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TStatement& Blob(int col, const QByteArray& b) {
        sqlite3_bind_blob(m_st, col, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    void Run() {
        if (sqlite3_step(m_st) != SQLITE_DONE) std::abort();
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }

private:
    sqlite3_stmt* m_st = nullptr;
};

sqlite3* OpenFile(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) std::abort();
    return db;
}

// Writes the city into the data folder's files: towns, streets, the category
// tree, firms (names, ratings, favourites, web and mail), their 1-2
// addresses, categories and adverts (memos; banners and articles on some),
// and the user's comments on some firms.
void WriteCity(const QString& mainPath, const QString& userPath, int firms) {
    std::mt19937 rng(20240601);
    auto chance = [&](int in) { return rng() % static_cast<unsigned>(in) == 0; };
    sqlite3* db = OpenFile(mainPath);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    TStatement(db, "INSERT INTO Town (ID, NAME) VALUES (1, 'АСТАНА')").Run();
    {
        TStatement street(db, "INSERT INTO Street (ID, NAME) VALUES (?, ?)");
        for (size_t i = 0; i < std::size(kStreets); ++i) street.Int(1, static_cast<int>(i) + 1).Text(2, kStreets[i]).Run();
    }
    {
        TStatement kateg(db, "INSERT INTO Kateg (ID, Link, NAME) VALUES (?, ?, ?)");
        for (size_t g = 0; g < std::size(kGroups); ++g) kateg.Int(1, static_cast<int>(g) + 1).Int(2, 0).Text(3, kGroups[g]).Run();
        for (size_t k = 0; k < std::size(urbis::bench::kKinds); ++k)
            kateg.Int(1, 100 + static_cast<int>(k)).Int(2, 1 + static_cast<int>(k % std::size(kGroups)))
                .Text(3, urbis::bench::kKinds[k]).Run();
    }
    TStatement main(db, "INSERT INTO Main (ID, Name, WWW, Email, Favorit, Raiting, FavoritColor, Chosen, FirstShow) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    TStatement address(db, "INSERT INTO Address (ID, Link, Town, Street, House, Office, Phone, FAX, StartWorkTime, "
                           "EndWorkTime, StartPereryv, EndPereryv, \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\", OTDEL) "
                           "VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, 1, 1, 1, ?, 0, ?)");
    TStatement tovar(db, "INSERT INTO Tovar (ID, Link, KATEG, Child) VALUES (?, ?, ?, 0)");
    TStatement advert(db, "INSERT INTO Reklama (ID, Link, TypeReklama, Memo, Banner, fBanner, Statja) VALUES (?, ?, 0, ?, ?, ?, ?)");
    std::vector<QByteArray> banners;
    for (int i = 0; i < 12; ++i) banners.push_back(Banner(i));
    int addressId = 0, tovarId = 0, advertId = 0;
    std::vector<int> commented;
    for (int id = 1; id <= firms; ++id) {
        const std::string name = FirmName(rng);
        const bool favourite = chance(30);
        main.Int(1, id).Text(2, name);
        if (chance(3)) main.Text(3, "www.firm" + std::to_string(id) + ".kz");
        if (chance(3)) main.Text(4, "info@firm" + std::to_string(id) + ".kz");
        main.Int(5, favourite).Int(6, chance(10) ? static_cast<int>(rng() % 5) : 0)
            .Int(7, favourite ? kFavouriteColours[rng() % std::size(kFavouriteColours)] : 0)
            .Int(8, chance(50)).Int(9, chance(20));
        main.Run();
        for (int a = 0, n = chance(3) ? 2 : 1; a < n; ++a) {
            address.Int(1, ++addressId).Int(2, id).Int(3, 1 + static_cast<int>(rng() % std::size(kStreets)));
            address.Text(4, std::to_string(1 + rng() % 120) + (chance(10) ? "А" : ""));
            if (chance(3)) address.Text(5, "офис " + std::to_string(1 + rng() % 400));
            const auto digits = [&] { return std::to_string(10 + rng() % 90); };
            address.Text(6, "8 (7172) " + digits() + "-" + digits() + "-" + digits() +
                                (chance(4) ? ", 8 (701) " + digits() + digits() + digits() : ""));
            if (chance(5)) address.Text(7, "8 (7172) " + digits() + "-" + digits() + "-" + digits());
            if (!chance(3)) {
                address.Text(8, chance(2) ? "09:00:00" : "10:00:00").Text(9, chance(2) ? "18:00:00" : "20:00:00");
                if (chance(3)) address.Text(10, "13:00:00").Text(11, "14:00:00");
                address.Int(12, chance(2));
            }
            if (chance(10)) address.Text(13, Pick(kDepartments, rng));
            address.Run();
        }
        for (int t = 0, n = chance(4) ? 2 : 1; t < n; ++t)
            tovar.Int(1, ++tovarId).Int(2, id).Int(3, 100 + static_cast<int>(rng() % std::size(urbis::bench::kKinds))).Run();
        // Seven firms in ten advertise, one in five of those twice; a banner
        // and an article are the first advert's.
        if (rng() % 10 < 7)
            for (int r = 0, n = chance(5) ? 2 : 1; r < n; ++r) {
                advert.Int(1, ++advertId).Int(2, id).Text(3, AdvertMemo(rng) + "\r\n");
                if (r == 0 && chance(100)) advert.Blob(4, banners[rng() % banners.size()]).Int(5, 1);
                if (r == 0 && chance(20)) advert.Text(6, "Статья о фирме: " + name);
                advert.Run();
            }
        if (chance(40)) commented.push_back(id);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    db = OpenFile(userPath);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    {
        TStatement remark(db, "INSERT INTO Remarks (Link, Text) VALUES (?, ?)");
        for (int id : commented) remark.Int(1, id).Text(2, Pick(kRemarks, rng)).Run();
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// ---- the window around the panel ----------------------------------------------------------------------

// What the panel asks of the main window: the data and the map; the rest
// does nothing here.
class TBenchHost : public TDirectoryHost {
public:
    explicit TBenchHost(data::TDM& dm) : m_dm(dm) {
        karta.resize(800, 600);
        karta.View().SetClientSize(800, 600);
    }
    data::TDM& DM() override { return m_dm; }
    TMapWidget& Karta() override { return karta; }
    bool LocateBuilding(const QString&, const QString&) override { return false; }
    void BlinkLocatedBuilding() override {}
    void ShowAddress(const QString&, const QString&, const QString&) override {}
    void FlyToFound(const std::vector<int32_t>&, double) override {}
    bool FlightsOn() const override { return false; }
    void SetFlightsOn(bool) override {}
    void ClearSelectedAddress() override {}
    void SetLogosVisible(bool) override {}
    void HideBuildingCard() override {}
    int32_t CurrentCategory() const override { return -1; }
    void SetCategories(int32_t, int32_t) override {}
    void ShowCategoryFirms(bool, int32_t) override {}
    QString RubricatorFilterText() const override { return {}; }
    QString LastTypedText() const override { return {}; }
    void SetLastTypedText(const QString&) override {}
    void BringIntoView(float, float, double) override {}
    void BlinkObjects(const std::vector<int32_t>&) override {}
    double FindScale() const override { return 500; }
    void SetSelectedRoute(int32_t) override {}
    void SelectEndStop(int32_t) override {}
    void ReportError(const QString&) override {}

    TMapWidget karta;

private:
    data::TDM& m_dm;
};

// A city in a temporary data folder, opened as the program opens it, and the
// firm list panel on screen beside its map.
class TCity {
public:
    explicit TCity(int firms) : firms(firms) {
        QDir(m_dir.path()).mkpath(QStringLiteral("BASE"));
        const QString mainPath = m_dir.filePath(QStringLiteral("BASE/data.dat"));
        sqlite3* db = OpenFile(mainPath);
        sqlite3_exec(db, "PRAGMA user_version=1", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QString userPath;
        {
            data::TDM schema;  // every table and index from its design
            schema.SetLocation(m_dir.path(), m_dir.filePath(QStringLiteral("home")));
            schema.ConvertAutoIncFields();
            if (!schema.OpenDatabases()) Fail(schema.LastError());
            userPath = schema.DatabasePath(data::TDatabaseId::User);
        }
        const auto t0 = Clock::now();
        WriteCity(mainPath, userPath, firms);
        writeSeconds = Seconds(t0);

        const auto t1 = Clock::now();
        dm = std::make_unique<data::TDM>();
        LoadBasePictures(dm->BasePictures);
        dm->SetLocation(m_dir.path(), m_dir.filePath(QStringLiteral("home")));
        dm->ConvertAutoIncFields();
        if (!dm->OpenDatabases()) Fail(dm->LastError());
        openSeconds = Seconds(t1);

        // What a search found: every firm of the small city, a tenth of the large one.
        std::vector<int32_t> all(static_cast<size_t>(firms));
        std::iota(all.begin(), all.end(), 1);
        std::shuffle(all.begin(), all.end(), std::mt19937(5));
        found.assign(all.begin(), all.begin() + std::min<size_t>(all.size(), kListed));

        host = std::make_unique<TBenchHost>(*dm);
        panel = std::make_unique<TFrameFirm>(*host, *host, *host, *host);
        panel->SpisokFirm().SetPictures(dm->ListPictures);
        panel->MapLoaded();
        panel->resize(kPanelWidth, kPanelHeight);
        panel->show();
        QApplication::processEvents();
    }
    ~TCity() {
        panel.reset();
        host.reset();
        dm.reset();
    }

    // The result list as a search leaves it: the found firms, the firm view
    // showing exactly them.
    void NewResultList() {
        dm->ResultIDs.Assign(found);
        data::TTableView& list = (*dm)[QStringLiteral("MainTable")];
        list.SetFilter(QString());
        list.SetFiltered(true);
    }
    // The list built and on screen, at its top.
    void ShowList() {
        NewResultList();
        panel->BuildFirmList(false);
        Grid().verticalScrollBar()->setValue(0);
        Frame();
    }
    THtmlGrid& Grid() { return panel->SpisokFirm(); }
    void Frame() {
        Grid().viewport()->repaint();
        QApplication::processEvents();
    }

    const int firms;
    std::vector<int32_t> found;
    std::unique_ptr<data::TDM> dm;
    std::unique_ptr<TBenchHost> host;
    std::unique_ptr<TFrameFirm> panel;
    double writeSeconds = 0, openSeconds = 0;

private:
    [[noreturn]] static void Fail(const QString& why) {
        std::fprintf(stderr, "the city does not open: %s\n", qPrintable(why));
        std::abort();
    }
    QTemporaryDir m_dir;
};

std::map<int, std::unique_ptr<TCity>> g_cities;

TCity& City(benchmark::State& state) {
    const int firms = static_cast<int>(state.range(0));
    auto& city = g_cities[firms];
    if (!city) city = std::make_unique<TCity>(firms);
    return *city;
}

void CityCounters(benchmark::State& state, TCity& city) {
    state.counters["city_firms"] = city.firms;
    state.counters["listed"] = city.panel->FirmCount();
    state.counters["city_write_s"] = city.writeSeconds;
    state.counters["city_open_s"] = city.openSeconds;
}

bool ListedAll(benchmark::State& state, TCity& city) {
    if (city.panel->FirmCount() == static_cast<int>(city.found.size())) return true;
    state.SkipWithError(("the list shows " + std::to_string(city.panel->FirmCount()) + " firms of " +
                         std::to_string(city.found.size()))
                            .c_str());
    return false;
}

// ---- the list ------------------------------------------------------------------------------------------

// The whole rebuild after a search: the firm view listed again, the rows and
// the addresses read, the HTML, the grid's rows and the status text.
void BM_BuildFirmList(benchmark::State& state) {
    TCity& city = City(state);
    for (auto _ : state) {
        city.NewResultList();
        const auto t0 = Clock::now();
        city.panel->BuildFirmList(false);
        state.SetIterationTime(Seconds(t0));
        QApplication::processEvents();
    }
    if (!ListedAll(state, city)) return;
    CityCounters(state, city);
    state.counters["addresses"] = static_cast<double>(city.panel->MarkerAddresses().size());
}
BENCHMARK(BM_BuildFirmList)->ArgName("city")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The steps of a rebuild one by one, through the same functions the panel
// calls: where a rebuild's time goes. Each step is timed on the thread's CPU
// clock, so another program on the machine moves the figures less.

void BM_BuildSteps(benchmark::State& state) {
    TCity& city = City(state);
    data::TDM& dm = *city.dm;
    double listing = 0, summaries = 0, html = 0, grid = 0, addresses = 0;
    for (auto _ : state) {
        city.NewResultList();
        double t = ThreadSeconds();
        auto lap = [&t](double& sum) {
            const double now = ThreadSeconds();
            sum += now - t;
            t = now;
        };
        const int count = dm[QStringLiteral("MainTable")].RecordCount();
        lap(listing);
        const std::vector<TFirmSummary> listed = ReadFirmSummaries(dm, QStringLiteral("MainTable"));
        lap(summaries);
        std::vector<THtmlRow> rows;
        rows.reserve(listed.size());
        std::vector<int32_t> ids;
        for (const TFirmSummary& f : listed) {
            rows.push_back({FirmRowHtml(f), TFirmRowData{f.ID, true, 0xEAEAEA, false, true}});
            ids.push_back(f.ID);
        }
        lap(html);
        city.Grid().Rows().SetRows(std::move(rows));
        lap(grid);
        const std::vector<TFirmAddressRef> refs = ReadFirmAddresses(dm, ids);
        lap(addresses);
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(refs.data());
        QApplication::processEvents();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["1_list_view_cpu_ms"] = listing * 1e3 / n;
    state.counters["2_read_rows_cpu_ms"] = summaries * 1e3 / n;
    state.counters["3_row_html_cpu_ms"] = html * 1e3 / n;
    state.counters["4_fill_grid_cpu_ms"] = grid * 1e3 / n;
    state.counters["5_read_addresses_cpu_ms"] = addresses * 1e3 / n;
    state.counters["city_firms"] = city.firms;
}
BENCHMARK(BM_BuildSteps)->ArgName("city")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first frame after a rebuild: every row on screen laid out for the first time.
void BM_FirstFrame(benchmark::State& state) {
    TCity& city = City(state);
    for (auto _ : state) {
        city.NewResultList();
        city.panel->BuildFirmList(false);
        const auto t0 = Clock::now();
        city.Frame();
        state.SetIterationTime(Seconds(t0));
    }
    if (!ListedAll(state, city)) return;
    CityCounters(state, city);
}
BENCHMARK(BM_FirstFrame)->ArgName("city")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// One frame of scrolling down the built list, from its top to its end and
// again: by a wheel notch (the rows on screen mostly seen a frame before) or
// by a page (every row on screen new). The slowest frame is reported too, in
// time and in this thread's CPU time (what it is without a neighbour).
void ScrollFrames(benchmark::State& state, bool page) {
    TCity& city = City(state);
    city.ShowList();
    if (!ListedAll(state, city)) return;
    THtmlGrid& grid = city.Grid();
    QScrollBar* bar = grid.verticalScrollBar();
    QWidget* viewport = grid.viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    double slowest = 0, slowestCpu = 0;
    int64_t over = 0, passes = 0, scrolled = 0;
    for (auto _ : state) {
        if (bar->value() >= bar->maximum()) {
            bar->setValue(0);
            city.Frame();
            ++passes;
        }
        const int from = bar->value();
        const double cpu0 = ThreadSeconds();
        const auto t0 = Clock::now();
        if (page) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        } else {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        city.Frame();
        const double s = Seconds(t0);
        state.SetIterationTime(s);
        slowest = std::max(slowest, s);
        slowestCpu = std::max(slowestCpu, ThreadSeconds() - cpu0);
        over += s > 0.016;
        scrolled += bar->value() - from;
    }
    CityCounters(state, city);
    state.counters["slowest_ms"] = slowest * 1e3;
    state.counters["slowest_cpu_ms"] = slowestCpu * 1e3;
    state.counters["frames_over_16ms"] = static_cast<double>(over);
    state.counters["through_list"] = static_cast<double>(passes);
    state.counters["px_per_frame"] = static_cast<double>(scrolled) / static_cast<double>(state.iterations());
    state.counters["step_px"] = page ? bar->pageStep() : bar->singleStep() * QApplication::wheelScrollLines();
}
BENCHMARK_CAPTURE(ScrollFrames, wheel_notch, false)
    ->ArgName("city")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(400);
BENCHMARK_CAPTURE(ScrollFrames, page, true)
    ->ArgName("city")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(400);

// ---- a card ---------------------------------------------------------------------------------------------

// A firm's card opened under its row, each time another of the firms at the
// top of the list; alone, and with the frame that shows it.
void OpenCards(benchmark::State& state, bool withFrame) {
    TCity& city = City(state);
    city.ShowList();
    if (!ListedAll(state, city)) return;
    THtmlGrid& grid = city.Grid();
    constexpr int kFirmsAtTop = 16;
    int next = 0;
    double cardRows = 0;
    for (auto _ : state) {
        const int row = next++ % kFirmsAtTop;
        const int before = grid.RowCount();
        const auto t0 = Clock::now();
        city.panel->OpenCard(row);
        if (withFrame) city.Frame();
        state.SetIterationTime(Seconds(t0));
        cardRows += grid.RowCount() - before;
        city.panel->CloseCard(row);
        QApplication::processEvents();
    }
    if (cardRows == 0) {
        state.SkipWithError("no card opened");
        return;
    }
    CityCounters(state, city);
    state.counters["card_rows"] = cardRows / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(OpenCards, card, false)
    ->ArgName("city")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(OpenCards, card_and_frame, true)
    ->ArgName("city")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // The panel and the connections go while Qt is still there.
    return urbis::bench::RunUnderQt<QApplication>(argc, argv, [] { g_cities.clear(); });
}
