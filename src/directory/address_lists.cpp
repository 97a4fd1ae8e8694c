/*
 * Lists streets and houses by reading the loaded map directly. Map text is kept in cp1251, so
 * names are converted to QString on the way out and the asked street is converted back before
 * comparing.
 */
#include "directory/address_lists.h"

#include <algorithm>
#include <set>
#include <string>

#include "map/model/cp1251.h"
#include "map/model/data_map.h"

namespace urbis::directory {

// An empty `containing` is held by every name, so it lists all streets.
QStringList MapStreetNames(const TDataMap& map, const QString& containing) {
    const QString wanted = containing.toUpper();
    QStringList names;
    for (const auto& [key, entry] : map.Streets().All()) {
        const QString name = QString::fromStdString(cp1251::ToUtf8(entry.Name));
        if (name.toUpper().contains(wanted)) names << name;
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList MapHouseNames(const TDataMap& map, const QString& street) {
    const std::string name = cp1251::FromUtf8(street.trimmed().toUpper().toStdString());
    if (map.StreetCode(name) < 0) return {};
    const std::string key = cp1251::Upper(name);
    // Both sides of the comparison pass through cp1251::Upper, so case does not matter.
    std::set<QString> houses;
    for (const TMpxMapObjectMem& rec : map.Objects()) {
        if (!rec.HasAddress) continue;
        const TAdres a = map.DecodeAddress(rec);
        if (!a.House.empty() && cp1251::Upper(a.Street) == key) houses.insert(QString::fromStdString(cp1251::ToUtf8(a.House)));
        // An object may carry a second address; either one can add a house, and the set drops
        // repeats.
        if (!a.House1.empty() && cp1251::Upper(a.Street1) == key) houses.insert(QString::fromStdString(cp1251::ToUtf8(a.House1)));
    }
    QStringList sorted(houses.begin(), houses.end());
    auto leadingNumber = [](const QString& s) {
        int n = 0;
        for (const QChar c : s) {
            // Stopping once n passes 100000 keeps it at 1000009 or less, so a long digit string
            // cannot overflow int.
            if (!c.isDigit() || n > 100000) break;
            n = n * 10 + c.digitValue();
        }
        return n;
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) {
        const int la = leadingNumber(a), lb = leadingNumber(b);
        // Equal numbers fall back to text order: "10" and "10А" both give 10, and the shorter
        // comes first. A house without leading digits counts as 0.
        return la != lb ? la < lb : a < b;
    });
    return sorted;
}

}  // namespace urbis::directory
