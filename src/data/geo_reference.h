// Where the city's map lies on the Earth. The city builder projects
// longitude and latitude into map units with a local linear projection
// about the map's centre; it keeps that projection beside the map so that a
// map point can be named by its latitude and longitude (a "geo:" link).
// A city made without it simply has no geographic reference.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace urbis::data {

struct TGeoPoint {
    double Lat = 0;
    double Lon = 0;
};

// x = (lon - Lon0) * UnitsPerDegreeLon, y = (Lat0 - lat) * UnitsPerDegreeLat:
// map units grow eastwards and southwards.
struct TGeoReference {
    double Lon0 = 0;
    double Lat0 = 0;
    double UnitsPerDegreeLon = 0;
    double UnitsPerDegreeLat = 0;

    // A reference that can be inverted, centred on the Earth.
    bool Valid() const;
    TGeoPoint ToGeo(double x, double y) const;
    void ToMap(const TGeoPoint& p, double& x, double& y) const;
};

// The table that holds it in the main database: one row, outside the
// publisher's table catalogue, so a city without it opens as before.
inline constexpr const char* kGeoReferenceTable = "GeoReference";

// Reads the reference; none when the table is missing, empty or absurd.
std::optional<TGeoReference> ReadGeoReference(const QSqlDatabase& db);
// Replaces the stored reference; false (with the reason) when it cannot.
bool WriteGeoReference(QSqlDatabase& db, const TGeoReference& reference, QString* why = nullptr);

// The point as an RFC 5870 URI, "geo:LAT,LON" in decimal degrees (WGS 84),
// six decimals (about 0.1 m); empty for a point off the Earth.
QString GeoLink(const TGeoPoint& p);

}  // namespace urbis::data
