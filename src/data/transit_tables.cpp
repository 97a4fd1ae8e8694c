/*
 * Stores a timetable in eight SQL tables and reads it back, with a row's position in its vector
 * serving as its ID, so the references between platforms, services and trips are plain vector
 * indexes. Writing drops and recreates each table, then fills them from the vectors. Reading goes
 * in dependency order, platforms and services before the rows that point at them, and checks each
 * reference against what has been loaded. Rows that would shift positions are never skipped over:
 * loading stops there, or the entry stays with its content emptied. The feed's stop IDs and route
 * colours are optional and share one reader, which also serves callers that need no timetable.
 */
#include "data/transit_tables.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace urbis::data {

namespace {

// The designs, in the order they are written.
const char* const kDesigns[][3] = {
    {"TransitPlatform", "ID INTEGER PRIMARY KEY, Stop INTEGER NOT NULL, FeedID TEXT, X REAL NOT NULL, Y REAL NOT NULL", ""},
    {"TransitTransfer", "FromPlatform INTEGER NOT NULL, ToPlatform INTEGER NOT NULL, Seconds INTEGER NOT NULL", ""},
    {"TransitService", "ID INTEGER PRIMARY KEY, FeedID TEXT, Days INTEGER NOT NULL, StartDate INTEGER NOT NULL, "
                       "EndDate INTEGER NOT NULL", ""},
    {"TransitServiceDate", "Service INTEGER NOT NULL, Date INTEGER NOT NULL, Type INTEGER NOT NULL", ""},
    {"TransitTrip", "ID INTEGER PRIMARY KEY, Route INTEGER NOT NULL, Service INTEGER NOT NULL, FeedID TEXT", ""},
    // One row per stop time, kept in trip order without a row ID of its own.
    {"TransitStopTime", "Trip INTEGER NOT NULL, Seq INTEGER NOT NULL, Platform INTEGER NOT NULL, "
                        "Arrival INTEGER NOT NULL, Departure INTEGER NOT NULL, PRIMARY KEY (Trip, Seq)", " WITHOUT ROWID"},
    {"FeedStop", "FeedID TEXT PRIMARY KEY, Stop INTEGER NOT NULL", ""},
    {"TransitRoute", "Route INTEGER PRIMARY KEY, Color INTEGER", ""},
};

// A closed database counts as having no tables. Case is ignored, as SQLite does for table names.
bool HasTable(const QSqlDatabase& db, const char* name) {
    return db.isOpen() && db.tables().contains(QString::fromLatin1(name), Qt::CaseInsensitive);
}

// An empty string is stored as NULL; reading NULL through toString() gives the empty string back,
// so the round trip loses nothing.
QVariant Text(const std::string& s) { return s.empty() ? QVariant() : QVariant(QString::fromStdString(s)); }

// Either table may be missing or unreadable; its container then just stays empty and no error is
// reported.
void ReadNames(const QSqlDatabase& db, TTransitTables& t) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (HasTable(db, "FeedStop") && q.exec(QStringLiteral("SELECT FeedID, Stop FROM FeedStop ORDER BY FeedID")))
        while (q.next()) t.FeedStops.emplace_back(q.value(0).toString().toStdString(), q.value(1).toInt());
    // Rows without a colour are skipped, since NULL would read as 0 and pass for black. The mask
    // keeps the low 24 bits: 0xFF112233 becomes 0x112233.
    if (HasTable(db, "TransitRoute") && q.exec(QStringLiteral("SELECT Route, Color FROM TransitRoute WHERE Color IS NOT NULL")))
        while (q.next()) t.RouteColors[q.value(0).toInt()] = q.value(1).toUInt() & 0xFFFFFFu;
}

}  // namespace

// Stops at the first failing statement and puts the driver's message in `why`, if given. No
// transaction is begun here, so whether earlier steps are kept is up to the caller.
bool WriteTransitTables(QSqlDatabase& db, const TTransitTables& tables, QString* why) {
    QSqlQuery q(db);
    auto fail = [&](const QSqlQuery& failed) {
        if (why) *why = failed.lastError().text();
        return false;
    };
    for (const auto& [name, columns, options] : kDesigns) {
        if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(QString::fromLatin1(name))) ||
            !q.exec(QStringLiteral("CREATE TABLE \"%1\" (%2)%3")
                        .arg(QString::fromLatin1(name), QString::fromLatin1(columns), QString::fromLatin1(options))))
            return fail(q);
    }
    // Prepares `q` for the `run` calls that follow, until the next insert(). Values go in by
    // position, so `values` and the order given to `run` must match the table's columns in
    // kDesigns; 3 yields "?, ?, ?".
    auto insert = [&](const char* table, int values) {
        QString marks;
        for (int i = 0; i < values; ++i) marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
        q.prepare(QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(QString::fromLatin1(table), marks));
    };
    // Executing restarts positional binding at the first mark, so one prepared statement serves
    // row after row.
    auto run = [&](std::initializer_list<QVariant> values) {
        for (const QVariant& v : values) q.addBindValue(v);
        return q.exec();
    };
    const transit::TTimetable& t = tables.Timetable;
    insert("TransitPlatform", 5);
    for (size_t i = 0; i < t.Platforms.size(); ++i) {
        const auto& p = t.Platforms[i];
        if (!run({static_cast<qint64>(i), p.Stop, Text(p.FeedId), p.X, p.Y})) return fail(q);
    }
    insert("TransitTransfer", 3);
    for (const auto& x : t.Transfers)
        if (!run({x.From, x.To, x.Seconds})) return fail(q);
    insert("TransitService", 5);
    for (size_t i = 0; i < t.Services.size(); ++i) {
        const auto& s = t.Services[i];
        if (!run({static_cast<qint64>(i), Text(s.FeedId), s.Days, s.StartDate, s.EndDate})) return fail(q);
    }
    // Each service's exceptions are flattened to one row per date, tied back by the service's
    // position.
    insert("TransitServiceDate", 3);
    for (size_t i = 0; i < t.Services.size(); ++i)
        for (const auto& [date, type] : t.Services[i].Exceptions)
            if (!run({static_cast<qint64>(i), date, type})) return fail(q);
    insert("TransitTrip", 4);
    for (size_t i = 0; i < t.Trips.size(); ++i)
        if (!run({static_cast<qint64>(i), t.Trips[i].Route, t.Trips[i].Service, Text(t.Trips[i].FeedId)})) return fail(q);
    insert("TransitStopTime", 5);
    for (size_t i = 0; i < t.Trips.size(); ++i)
        for (size_t k = 0; k < t.Trips[i].Calls.size(); ++k) {
            const auto& c = t.Trips[i].Calls[k];
            if (!run({static_cast<qint64>(i), static_cast<qint64>(k), c.Platform, c.Arrival, c.Departure})) return fail(q);
        }
    // FeedID is the primary key, so a stop ID listed twice makes the whole write fail.
    insert("FeedStop", 2);
    for (const auto& [id, stop] : tables.FeedStops)
        if (!run({QString::fromStdString(id), stop})) return fail(q);
    insert("TransitRoute", 2);
    for (const auto& [route, color] : tables.RouteColors)
        if (!run({route, color})) return fail(q);
    return true;
}

std::optional<TTransitTables> ReadTransitTables(const QSqlDatabase& db) {
    // Six tables are required; the two name tables may be absent without costing the city its
    // timetable.
    for (const auto& design : kDesigns)
        if (std::string_view(design[0]) != "FeedStop" && std::string_view(design[0]) != "TransitRoute" &&
            !HasTable(db, design[0]))
            return std::nullopt;
    TTransitTables out;
    transit::TTimetable& t = out.Timetable;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Rows are numbered from 0 in the order written; a gap or a repeat
    // leaves the rest of that table out.
    if (!q.exec(QStringLiteral("SELECT ID, Stop, FeedID, X, Y FROM TransitPlatform ORDER BY ID"))) return std::nullopt;
    // With IDs 0, 1, 3 the loop ends at 3 with two platforms kept; taking 3 as the third would
    // make references to 2 hit the wrong platform.
    while (q.next() && q.value(0).toLongLong() == static_cast<qint64>(t.Platforms.size()))
        t.Platforms.push_back({q.value(1).toInt(), q.value(2).toString().toStdString(), q.value(3).toDouble(), q.value(4).toDouble()});
    const auto platforms = static_cast<int32_t>(t.Platforms.size());
    auto platformOk = [&](int32_t p) { return p >= 0 && p < platforms; };
    if (!q.exec(QStringLiteral("SELECT FromPlatform, ToPlatform, Seconds FROM TransitTransfer"))) return std::nullopt;
    while (q.next()) {
        const transit::TTransferTime x{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
        if (platformOk(x.From) && platformOk(x.To) && x.Seconds >= 0) t.Transfers.push_back(x);
    }
    if (!q.exec(QStringLiteral("SELECT ID, FeedID, Days, StartDate, EndDate FROM TransitService ORDER BY ID"))) return std::nullopt;
    // Only the low seven bits of Days are kept. Exceptions start empty and are filled by the next
    // query.
    while (q.next() && q.value(0).toLongLong() == static_cast<qint64>(t.Services.size()))
        t.Services.push_back({q.value(1).toString().toStdString(), static_cast<uint8_t>(q.value(2).toInt() & 0x7F),
                              q.value(3).toInt(), q.value(4).toInt(), {}});
    if (!q.exec(QStringLiteral("SELECT Service, Date, Type FROM TransitServiceDate"))) return std::nullopt;
    while (q.next()) {
        const qint64 s = q.value(0).toLongLong();
        const int type = q.value(2).toInt();
        if (s >= 0 && s < static_cast<qint64>(t.Services.size()) && (type == 1 || type == 2))
            t.Services[static_cast<size_t>(s)].Exceptions.emplace_back(q.value(1).toInt(), static_cast<int8_t>(type));
    }
    if (!q.exec(QStringLiteral("SELECT ID, Route, Service, FeedID FROM TransitTrip ORDER BY ID"))) return std::nullopt;
    while (q.next() && q.value(0).toLongLong() == static_cast<qint64>(t.Trips.size())) {
        // A trip with an unknown service is still added, with -1, so later trip IDs keep matching
        // their positions; its calls are cleared at the end.
        const int32_t service = q.value(2).toInt();
        t.Trips.push_back({q.value(1).toInt(), service >= 0 && service < static_cast<int32_t>(t.Services.size()) ? service : -1,
                           q.value(3).toString().toStdString(), {}});
    }
    // The order makes calls.back() the preceding call of the same trip. Seq only sorts, so gaps in
    // it do no harm.
    if (!q.exec(QStringLiteral("SELECT Trip, Platform, Arrival, Departure FROM TransitStopTime ORDER BY Trip, Seq")))
        return std::nullopt;
    std::vector<char> broken(t.Trips.size(), 0);
    while (q.next()) {
        const qint64 trip = q.value(0).toLongLong();
        if (trip < 0 || trip >= static_cast<qint64>(t.Trips.size())) continue;
        const transit::TStopTime c{q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()};
        auto& calls = t.Trips[static_cast<size_t>(trip)].Calls;
        // Times run forwards along a trip; a call that goes back in time or
        // to no platform spoils its trip.
        if (!platformOk(c.Platform) || c.Departure < c.Arrival || c.Arrival < 0 || c.Departure > 30 * 24 * 3600 ||
            (!calls.empty() && c.Arrival < calls.back().Departure))
            broken[static_cast<size_t>(trip)] = 1;
        // Added even when it spoils the trip, as the flag already condemns all its calls. After a
        // departure at 100, an arrival at 100 is accepted and one at 90 is not. The latest
        // departure allowed is 2,592,000 seconds, 30 days.
        calls.push_back(c);
    }
    // Spoiled trips lose their calls but keep their place, so a trip's index remains its stored
    // ID.
    for (size_t i = 0; i < t.Trips.size(); ++i)
        if (broken[i] || t.Trips[i].Service < 0) t.Trips[i].Calls.clear();
    ReadNames(db, out);
    return out;
}

// Works even when the timetable tables are absent; Timetable is left empty.
TTransitTables ReadTransitNames(const QSqlDatabase& db) {
    TTransitTables out;
    ReadNames(db, out);
    return out;
}

}  // namespace urbis::data
