/*
 * Answers name and tag questions about slash-separated category keys from two JSON files.
 * LoadPresetNames fills m_names from the Russian translation and m_tags from the preset
 * definitions. Name reads the first map, with a fixed table ahead of it and the key's own text
 * behind it, so it has an answer for every key. Refine walks the second map and depends on its
 * sorted order. A file that cannot be read leaves its map empty.
 */
#include "presets.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace urbis::citybuild {

namespace {

// A file that does not open and text that is not a JSON object both give an empty object, so the
// loops over it simply do nothing.
QJsonObject ReadJson(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Top-level groups get names of their own: the schema's generic presets
// ("Неопределённый магазин") do not read well as a heading.
const std::map<std::string, TPresetName>& TopLevel() {
    static const std::map<std::string, TPresetName> names = {
        {"amenity", {"Услуги и учреждения", "учреждения, услуги"}},
        {"shop", {"Магазины", "магазин, торговля"}},
        {"office", {"Офисы и компании", "офис, компания, контора"}},
        {"craft", {"Мастерские", "мастерская, ремонт"}},
        {"healthcare", {"Медицина", "здоровье, врач, медицина"}},
        {"tourism", {"Туризм и гостиницы", "туризм, отдых"}},
        {"leisure", {"Спорт и отдых", "спорт, отдых"}},
        {"club", {"Клубы", "клуб"}},
    };
    return names;
}

}  // namespace

std::vector<std::string> PresetAncestors(const std::string& key) {
    std::vector<std::string> chain;
    for (size_t at = key.find('/'); at != std::string::npos; at = key.find('/', at + 1)) chain.push_back(key.substr(0, at));
    chain.push_back(key);
    return chain;
}

TPresetName TPresetNames::Name(const std::string& key) const {
    // The whole key is looked up, so "shop" takes its name from the table while "shop/bakery" goes
    // on to the translation.
    if (auto it = TopLevel().find(key); it != TopLevel().end()) return it->second;
    if (auto it = m_names.find(key); it != m_names.end() && !it->second.Name.empty()) return it->second;
    // Without a slash, npos + 1 wraps to 0 and the whole key is kept; "shop/car_repair" ends as
    // "car repair".
    std::string last = key.substr(key.rfind('/') + 1);
    for (char& c : last)
        if (c == '_') c = ' ';
    return {last, {}};
}

std::string TPresetNames::Refine(const std::string& key, const TTags& tags) const {
    std::string best = key;
    size_t bestTags = 0;
    // Sorted keys put everything under the prefix in one run. The added slash keeps
    // "shop/car_repair" out of a search under "shop/car".
    for (auto it = m_tags.lower_bound(key + "/"); it != m_tags.end() && it->first.rfind(key + "/", 0) == 0; ++it) {
        bool all = true;
        for (const auto& [k, v] : it->second) {
            const std::string_view have = Tag(tags, k);
            if (have.empty() || (v != "*" && have != v)) all = false;
        }
        // Strictly more tags are needed: a tie stays with the earlier key, and a preset without
        // tags never replaces `key`.
        if (all && it->second.size() > bestTags) best = it->first, bestTags = it->second.size();
    }
    return best;
}

TPresetNames LoadPresetNames(const std::string& dir) {
    TPresetNames names;
    if (dir.empty()) return names;
    const QJsonObject presets = ReadJson(dir + "/presets.json");
    for (auto it = presets.begin(); it != presets.end(); ++it) {
        const QJsonObject tags = it.value().toObject().value("tags").toObject();
        auto& list = names.m_tags[it.key().toStdString()];
        for (auto t = tags.begin(); t != tags.end(); ++t) list.emplace_back(t.key().toStdString(), t.value().toString().toStdString());
    }
    const QJsonObject ru =
        ReadJson(dir + "/translations/ru.json").value("ru").toObject().value("presets").toObject().value("presets").toObject();
    for (auto it = ru.begin(); it != ru.end(); ++it) {
        const QJsonObject p = it.value().toObject();
        TPresetName n{p.value("name").toString().toStdString(), {}};
        const QJsonValue terms = p.value("terms");
        QStringList list;
        if (terms.isArray())
            for (const auto& t : terms.toArray()) list << t.toString();
        else if (terms.isString())
            list = terms.toString().split(',');
        // The limit counts UTF-16 units, so Cyrillic terms can take about twice as many bytes in
        // UTF-8.
        n.Terms = list.join(", ").left(128).toStdString();
        names.m_names[it.key().toStdString()] = n;
    }
    return names;
}

}  // namespace urbis::citybuild
