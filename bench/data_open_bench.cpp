// The data module's whole opening sequence (schema check, every view opened,
// category tables, list banners, the firm text cache, the result list) on a
// generated city of 100,000 firms, 150,000 addresses and 300,000 category
// links, against plain reads of the same rows: one SELECT per table through
// the same Qt SQLite driver, every value fetched.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "data/data_module.h"
#include "bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Row counts of the generated tables. Fill also uses them as the ranges it draws links from, so
// changing one changes both how many rows a table gets and which IDs the other tables refer to.
constexpr int kFirms = 100000, kAddresses = 150000, kLinks = 300000, kStreets = 2000, kCategories = 800;

// Owns the temporary data folder, which is deleted with the object, so a City has to outlive every
// module or connection opened on its paths.
class City {
public:
    City() {
        // The tables have to exist before Fill prepares its INSERTs. The designed-table connection
        // is local to MakePublisherMain and gone by the time the plain SQLite handle opens the
        // same file.
        const QString main = urbis::bench::MakePublisherMain(m_dir.path());
        sqlite3* db = nullptr;
        sqlite3_open(main.toUtf8().constData(), &db);
        Fill(db);
        sqlite3_close(db);
    }
    QString Folder() const { return m_dir.path(); }
    QString Main() const { return m_dir.filePath("BASE/data.dat"); }

private:
    static void Fill(sqlite3* db) {
        // The fixed seed makes each run write the same rows. All tables draw from this one
        // generator in turn, so adding, removing or reordering a draw changes everything generated
        // after it.
        std::mt19937 rng(7);
        // Gives 0 to n - 1; n must be above zero because it is the divisor.
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        static const char* const kWords[] = {"Аптека", "Салон", "Кафе", "Строй", "Мастер", "Центр", "Сервис",
                                             "Плюс", "Астана", "Сары-Арка", "Байтерек", "Нур", "Жулдыз", "Дом"};
        auto name = [&] {
            std::string s;
            // Two to four words: pick(3) adds 0, 1 or 2 to the base of 2. The space goes before
            // every word but the first.
            for (int w = 0, n = 2 + pick(3); w < n; ++w) s += std::string(w ? " " : "") + kWords[pick(14)];
            return s;
        };
        auto run = [&](const char* sql, int rows, auto bind) { urbis::bench::InsertRows(db, sql, rows, bind); };
        const auto text = urbis::bench::BindText;
        // One transaction around all the inserts; otherwise SQLite would commit each of the more
        // than half a million rows separately, which is far slower.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        run("INSERT INTO Street (ID, NAME) VALUES (?, ?)", kStreets, [&](sqlite3_stmt* st, int i) {
            // Street IDs start at 0, as do the category IDs below, to match pick(kStreets) and
            // pick(kCategories), which can return 0. Firm IDs start at 1, so links to firms add 1.
            sqlite3_bind_int(st, 1, i);
            text(st, 2, "улица " + name());
        });
        run("INSERT INTO MapKateg (ID, NAME, MinScale, MaxScale, Visible, MouseEvent) VALUES (?, ?, ?, ?, 1, 1)",
            kCategories, [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int(st, 1, i);
                text(st, 2, name().substr(0, 30));
                sqlite3_bind_double(st, 3, pick(100));
                // MinScale is 0 to 99. MaxScale is 0 for about two categories in three and 5000
                // for the rest, since pick(3) is nonzero two times in three.
                sqlite3_bind_double(st, 4, pick(3) ? 0 : 5000);
            });
        run("INSERT INTO Main (ID, Name, WWW, Email, Raiting, Chosen) VALUES (?, ?, ?, ?, ?, 0)", kFirms,
            [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int(st, 1, i + 1);
                text(st, 2, name() + " " + std::to_string(i));
                text(st, 3, pick(3) ? "" : "www.firm" + std::to_string(i) + ".kz");
                text(st, 4, pick(3) ? "" : "info@firm" + std::to_string(i) + ".kz");
                sqlite3_bind_int(st, 5, pick(10) ? 0 : pick(5));
            });
        run("INSERT INTO Address (ID, Link, Town, Street, House, Phone, FAX) VALUES (?, ?, 0, ?, ?, ?, ?)", kAddresses,
            [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int(st, 1, i + 1);
                // The first 100,000 addresses go one to each firm, so no firm is left without one;
                // the other 50,000 go to firms drawn at random.
                sqlite3_bind_int(st, 2, i < kFirms ? i + 1 : 1 + pick(kFirms));
                sqlite3_bind_int(st, 3, pick(kStreets));
                text(st, 4, std::to_string(1 + pick(120)));
                text(st, 5, "8-7172-" + std::to_string(100000 + pick(899999)));
                text(st, 6, pick(2) ? "" : "55-" + std::to_string(1000 + pick(8999)));
            });
        run("INSERT INTO Tovar (ID, Link, KATEG) VALUES (?, ?, ?)", kLinks, [&](sqlite3_stmt* st, int i) {
            sqlite3_bind_int(st, 1, i + 1);
            // Goes round the firms in order, so 300,000 links over 100,000 firms give each exactly
            // three: rows 0, 100,000 and 200,000 all link to firm 1.
            sqlite3_bind_int(st, 2, 1 + i % kFirms);
            sqlite3_bind_int(st, 3, pick(kCategories));
        });
        sqlite3_exec(db, "INSERT INTO Data (PointX, PointY, Scale, MaxScale) VALUES (0, 0, 100, 5000)", nullptr,
                     nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }

    QTemporaryDir m_dir;
};

// Built on the first call and shared by both benchmarks. They call it before their loops, which
// keeps generating the city out of the figures.
City& TheCity() {
    static City city;
    return city;
}

// Times a fresh module from construction to the filled firm cache. The elapsed time is taken
// before dm is destroyed, so closing is not counted.
double OpenAll(const City& c, size_t& firms) {
    const auto t0 = Clock::now();
    urbis::data::TDM dm;
    dm.SetLocation(c.Folder(), c.Folder() + "/home");
    dm.ConvertAutoIncFields();
    if (!dm.OpenDatabases()) std::abort();
    firms = dm.FirmCache().size();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double PlainReads(const City& c, const std::vector<const char*>& tables) {
    const auto t0 = Clock::now();
    {
        // The inner block makes the query and the connection handle go out of scope before
        // removeDatabase, which Qt requires; with either still alive it warns that the connection
        // is in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "plain");
        db.setDatabaseName(c.Main());
        db.open();
        int64_t values = 0;
        for (const char* table : tables) {
            QSqlQuery q(db);
            // Has to be set before exec. Rows are then only stepped through once, and Qt need not
            // keep earlier ones for moving back.
            q.setForwardOnly(true);
            q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(QString::fromLatin1(table)));
            const int columns = q.record().count();
            while (q.next())
                for (int i = 0; i < columns; ++i) values += q.value(i).isNull() ? 0 : 1;
        }
        benchmark::DoNotOptimize(values);
    }
    QSqlDatabase::removeDatabase("plain");
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Plain reads of the tables the opening sequence reads rows of.
const std::vector<const char*> kTouched = {"Main", "Address", "MapKateg", "Reklama", "Data"};
// And of every filled table, the category links included.
const std::vector<const char*> kFilled = {"Main", "Address", "Tovar", "Street", "MapKateg", "Reklama", "Data"};

void BM_OpeningVersusPlainSelects(benchmark::State& state) {
    const City& c = TheCity();
    double open = 0, touched = 0, filled = 0;
    size_t firms = 0;
    for (auto _ : state) {
        // The three measurements alternate within each iteration, so a slow spell of the machine
        // tends to touch all of them rather than just one.
        open += OpenAll(c, firms);
        touched += PlainReads(c, kTouched);
        filled += PlainReads(c, kFilled);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = open * 1e3 / n;
    state.counters["plain_touched_ms"] = touched * 1e3 / n;
    state.counters["plain_all_ms"] = filled * 1e3 / n;
    // Both sums cover the same iterations, so their ratio needs no division by n.
    state.counters["open_per_touched"] = open / touched;
    state.counters["open_per_all"] = open / filled;
    state.counters["firms"] = static_cast<double>(firms);
}
BENCHMARK(BM_OpeningVersusPlainSelects)->Unit(benchmark::kMillisecond)->Iterations(5);

// The steps of the sequence again on an opened module, to see where the time goes.
void BM_OpeningSteps(benchmark::State& state) {
    const City& c = TheCity();
    // Opened once outside the loop; the steps below are then repeated on a module that already
    // holds its data.
    urbis::data::TDM dm;
    dm.SetLocation(c.Folder(), c.Folder() + "/home");
    dm.ConvertAutoIncFields();
    if (!dm.OpenDatabases()) std::abort();
    double cache = 0, all = 0, categories = 0, banners = 0;
    // Adds the step's wall time in seconds to the sum passed by reference, so each step
    // accumulates over the iterations.
    auto time = [](double& sum, auto&& step) {
        const auto t0 = Clock::now();
        step();
        sum += std::chrono::duration<double>(Clock::now() - t0).count();
    };
    for (auto _ : state) {
        time(cache, [&] { dm.BuildFirmCache(); });
        time(all, [&] { dm.ShowAllFirms(); });
        time(categories, [&] { dm.ApplyCategoryVisibility(); dm.LoadCategoryScales(); });
        time(banners, [&] { dm.LoadListBanners(); });
    }
    // Dividing by 1e3 here turns seconds into milliseconds below: 3 iterations give n = 0.003, and
    // a sum of 0.6 s becomes 200 ms per iteration.
    const double n = static_cast<double>(state.iterations()) / 1e3;
    state.counters["firm_cache_ms"] = cache / n;
    state.counters["show_all_ms"] = all / n;
    state.counters["categories_ms"] = categories / n;
    state.counters["banners_ms"] = banners / n;
}
BENCHMARK(BM_OpeningSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // No closing hook is needed: each module lives inside a benchmark call and is gone before the
    // application ends.
    return urbis::bench::RunUnderQt<QGuiApplication>(argc, argv);
}
