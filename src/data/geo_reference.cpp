/*
 * Converts between map units and latitude/longitude, and keeps the projection's four numbers in a
 * database table. ReadGeoReference returns a reference only once Valid has passed it, so ToGeo can
 * divide by its scales; the conversions themselves check nothing. GeoLink takes a point such as
 * ToGeo returns and does its own range check.
 */
#include "data/geo_reference.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace urbis::data {

bool TGeoReference::Valid() const {
    // An infinite scale would pass the > 0 tests, and ToGeo would then put every finite map point
    // at the centre.
    return std::isfinite(Lon0) && std::isfinite(Lat0) && std::isfinite(UnitsPerDegreeLon) &&
           std::isfinite(UnitsPerDegreeLat) && std::abs(Lat0) <= 90 && std::abs(Lon0) <= 180 &&
           UnitsPerDegreeLon > 0 && UnitsPerDegreeLat > 0;
}

TGeoPoint TGeoReference::ToGeo(double x, double y) const {
    // With Lat0 = 50 and 1000 units per degree, y = 500 gives latitude 49.5.
    return {Lat0 - y / UnitsPerDegreeLat, Lon0 + x / UnitsPerDegreeLon};
}

void TGeoReference::ToMap(const TGeoPoint& p, double& x, double& y) const {
    x = (p.Lon - Lon0) * UnitsPerDegreeLon;
    y = (Lat0 - p.Lat) * UnitsPerDegreeLat;
}

std::optional<TGeoReference> ReadGeoReference(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.tables().contains(QString::fromLatin1(kGeoReferenceTable), Qt::CaseInsensitive)) return std::nullopt;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT Lon0, Lat0, UnitsPerDegreeLon, UnitsPerDegreeLat FROM \"%1\" LIMIT 1")
                    .arg(QString::fromLatin1(kGeoReferenceTable))) ||
        !q.next())
        return std::nullopt;
    bool ok[4] = {};
    TGeoReference r{q.value(0).toDouble(&ok[0]), q.value(1).toDouble(&ok[1]), q.value(2).toDouble(&ok[2]),
                    q.value(3).toDouble(&ok[3])};
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || !r.Valid()) return std::nullopt;
    return r;
}

bool WriteGeoReference(QSqlDatabase& db, const TGeoReference& reference, QString* why) {
    const QString table = QString::fromLatin1(kGeoReferenceTable);
    QSqlQuery q(db);
    auto run = [&](const QString& sql) {
        if (q.exec(sql)) return true;
        if (why) *why = q.lastError().text();
        return false;
    };
    if (!run(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (Lon0 REAL, Lat0 REAL, UnitsPerDegreeLon REAL, "
                            "UnitsPerDegreeLat REAL)").arg(table)) ||
        !run(QStringLiteral("DELETE FROM \"%1\"").arg(table)))
        return false;
    q.prepare(QStringLiteral("INSERT INTO \"%1\" VALUES (?, ?, ?, ?)").arg(table));
    // The INSERT names no columns, so this order must match the CREATE TABLE above.
    for (double v : {reference.Lon0, reference.Lat0, reference.UnitsPerDegreeLon, reference.UnitsPerDegreeLat})
        q.addBindValue(v);
    if (q.exec()) return true;
    if (why) *why = q.lastError().text();
    return false;
}

QString GeoLink(const TGeoPoint& p) {
    if (!std::isfinite(p.Lat) || !std::isfinite(p.Lon) || std::abs(p.Lat) > 90 || std::abs(p.Lon) > 180) return {};
    // -0.000000 would read as a point of its own; it is the equator or the meridian.
    auto number = [](double v) {
        // QString::number ignores the locale, so the decimal mark stays a dot and cannot clash
        // with the comma between the coordinates. A value like -0.0000004 rounds to "-0.000000".
        QString s = QString::number(v, 'f', 6);
        return s == QLatin1String("-0.000000") ? QStringLiteral("0.000000") : s;
    };
    return QStringLiteral("geo:%1,%2").arg(number(p.Lat), number(p.Lon));
}

}  // namespace urbis::data
