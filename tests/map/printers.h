// Readable failure messages for the map's value types.
#pragma once

#include <ostream>

#include "map/model/cp1251.h"
#include "map/model/map_types.h"

namespace urbis {

inline void PrintTo(const TMapPoint& p, std::ostream* os) { *os << '(' << p.X << ", " << p.Y << ')'; }

inline void PrintTo(const TAdres& a, std::ostream* os) {
    *os << '{' << cp1251::ToUtf8(a.Town) << '|' << cp1251::ToUtf8(a.Street) << '|' << cp1251::ToUtf8(a.House) << '|'
        << cp1251::ToUtf8(a.Street1) << '|' << cp1251::ToUtf8(a.House1) << '}';
}

}  // namespace urbis
