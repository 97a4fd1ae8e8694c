// The real-estate search on 100,000 generated offers: a search with four
// criteria (kind, district, rooms, price up to) as the panel runs it — the
// offers view filtered and ordered, its rows read, each row's HTML made —
// against the same filter and order as one SQL query on the same database,
// side by side in one run (goal: at most 1.5 times the query).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "bench_support.h"
#include "data/data_module.h"
#include "directory/estate.h"

namespace {

using namespace urbis;

constexpr int kOffers = 100000, kStreets = 400, kDistricts = 10;

[[noreturn]] void Fail(const QString& why) {
    std::fprintf(stderr, "bench_estate_search: %s\n", qPrintable(why));
    std::exit(1);
}

void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) Fail(QString::fromUtf8(error));
}

class TOffersCity {
public:
    TOffersCity() {
        const QString mainPath = bench::MakePublisherMain(m_dir.path());
        sqlite3* db = nullptr;
        sqlite3_open(mainPath.toUtf8().constData(), &db);
        Exec(db, "PRAGMA user_version=1");
        Exec(db, "INSERT INTO Data DEFAULT VALUES");
        Exec(db, "BEGIN");
        for (int d = 1; d <= kDistricts; ++d) Exec(db, "INSERT INTO Rajon(ID,Name) VALUES (" + std::to_string(d) + ",'Район " + std::to_string(d) + "')");
        for (int s = 1; s <= kStreets; ++s)
            Exec(db, "INSERT INTO Street(ID,NAME,Rajon_ID) VALUES (" + std::to_string(s) + ",'УЛИЦА " + std::to_string(s) + "'," +
                         std::to_string(1 + s % kDistricts) + ")");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Nedvigimost(ID,Type_Nedvig,Rieltor,Rajon,Street,House,Level,LevelVsego,Komnat,Cena,"
                           "Square_Sum,Novostroy) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr);
        std::mt19937 rng(7);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        for (int i = 1; i <= kOffers; ++i) {
            const int street = 1 + pick(kStreets), rooms = 1 + pick(6), levels = 1 + pick(16);
            const std::string house = std::to_string(1 + pick(120));
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_int(st, 2, 1 + pick(5));
            sqlite3_bind_int(st, 3, 1 + pick(50));
            sqlite3_bind_int(st, 4, 1 + street % kDistricts);
            sqlite3_bind_int(st, 5, street);
            sqlite3_bind_text(st, 6, house.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 7, 1 + pick(levels));
            sqlite3_bind_int(st, 8, levels);
            sqlite3_bind_int(st, 9, rooms);
            sqlite3_bind_int(st, 10, 5000 + pick(60000));
            sqlite3_bind_int(st, 11, 20 + rooms * 15 + pick(30));
            sqlite3_bind_int(st, 12, pick(5) == 0);
            if (sqlite3_step(st) != SQLITE_DONE) Fail(QStringLiteral("cannot write an offer"));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Exec(db, "COMMIT");
        sqlite3_close(db);
        dm = std::make_unique<data::TDM>();
        dm->SetLocation(m_dir.path(), m_dir.filePath(QStringLiteral("home")));
        dm->ConvertAutoIncFields();
        if (!dm->OpenDatabases()) Fail(dm->LastError());
        sqlite3_open_v2(mainPath.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    }
    ~TOffersCity() { sqlite3_close(raw); }

    std::unique_ptr<data::TDM> dm;
    sqlite3* raw = nullptr;

private:
    QTemporaryDir m_dir;
};

TOffersCity& City() {
    static TOffersCity city;
    return city;
}

directory::TEstateFilter FourCriteria() {
    directory::TEstateFilter f;
    f.Kind = 1;
    f.District = 3;
    f.Rooms = 2;
    f.PriceTo = 30000;
    f.Sort = 1;  // by price
    return f;
}

// The panel's search: the filter bound on the offers view, the rows read in
// the chosen order, every row's HTML made (more than the first screen needs).
void BM_PanelSearch(benchmark::State& state) {
    TOffersCity& city = City();
    size_t rows = 0;
    for (auto _ : state) {
        const auto offers = directory::SearchOffers(*city.dm, FourCriteria());
        QString html;
        for (const auto& o : offers) html = directory::OfferRowHtml(o);
        benchmark::DoNotOptimize(html);
        rows = offers.size();
    }
    state.counters["offers"] = static_cast<double>(rows);
}
BENCHMARK(BM_PanelSearch)->Unit(benchmark::kMillisecond);

// The same filter and order as one SQL query, reading the same columns (the
// street's name by a subquery, as a join lets SQLite pick a slower plan here).
void BM_OneSqlQuery(benchmark::State& state) {
    TOffersCity& city = City();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(city.raw,
                       "SELECT n.ID, (SELECT s.NAME FROM Street s WHERE s.ID = n.Street), n.House, n.Level, n.Komnat, "
                       "n.Cena FROM Nedvigimost n WHERE n.Type_Nedvig = ? AND n.Rajon = ? AND n.Komnat = ? "
                       "AND n.Cena < ? ORDER BY n.Cena, n.rowid",
                       -1, &st, nullptr);
    size_t rows = 0;
    for (auto _ : state) {
        sqlite3_bind_int(st, 1, 1);
        sqlite3_bind_int(st, 2, 3);
        sqlite3_bind_int(st, 3, 2);
        sqlite3_bind_int(st, 4, 30000);
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
            ++rows;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["offers"] = static_cast<double>(rows);
}
BENCHMARK(BM_OneSqlQuery)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
