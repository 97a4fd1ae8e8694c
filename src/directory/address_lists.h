// The street and house choices of the address fields: what the map knows.
#pragma once

#include <QString>
#include <QStringList>

namespace urbis {
class TDataMap;
}

namespace urbis::directory {

// The map's street names holding `containing` (any case), sorted without regard to case.
QStringList MapStreetNames(const TDataMap& map, const QString& containing);
// The distinct houses of a street on the map, in the order of their numbers
// (2 before 10, 10 before 10А); empty when the map does not know the street.
QStringList MapHouseNames(const TDataMap& map, const QString& street);

}  // namespace urbis::directory
