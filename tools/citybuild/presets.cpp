/*
 * Turns a slash-separated category key such as shop/bakery into a Russian name with search terms,
 * and narrows a key by an object's tags. LoadPresetNames fills the three maps of TPresetNames from
 * JSON, all keyed by the same preset path; Name and Refine then only read them. Name tries fixed
 * group names, the loaded translation, a built-in table of tag values and at last transliteration,
 * so it has an answer even when the maps are empty. The transliterator behind it is one object for
 * the whole process, guarded by a mutex.
 */
#include "presets.h"

#include <QFileInfo>

#include "regular_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace urbis::citybuild {

namespace {

// The existence test comes first because RequireRegularFile throws for a missing path: a missing
// file gives an empty object, while a directory or FIFO at that path is an error. Text that is not
// valid JSON also ends as an empty object, so callers can chain value() and toObject() without
// checks.
QJsonObject ReadJson(const std::string& path) {
    if (!QFileInfo::exists(QString::fromStdString(path))) return {};
    RequireRegularFile(path);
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

// Russian names of tag values the schema has no preset (or no Russian name)
// for, but which name organisations in real extracts.
const std::map<std::string, std::string>& OwnNames() {
    // Looked up by the last part of the key alone: amenity/school and office/school would share
    // one name. An entry here also overrides a schema name that holds Latin letters.
    static const std::map<std::string, std::string> names = {
        {"billiards", "Бильярд"},
        {"childcare", "Присмотр за детьми"},
        {"office", "Офис"},
        {"computers", "Ремонт компьютеров"},
        {"computer", "Компьютеры"},
        {"hifi", "Аудиотехника"},
        {"publisher", "Издательство"},
        {"fishmonger", "Рыбный магазин"},
        {"bed_and_breakfast", "Мини-гостиница"},
        {"yes", "Прочие"},
        {"company", "Компания"},
        {"government", "Государственное учреждение"},
        {"ngo", "Общественная организация"},
        {"association", "Общественная организация"},
        {"educational_institution", "Учебное заведение"},
        {"training", "Учебный центр"},
        {"driving_school", "Автошкола"},
        {"language_school", "Языковая школа"},
        {"music_school", "Музыкальная школа"},
        {"dancing_school", "Школа танцев"},
        {"prep_school", "Подготовительные курсы"},
        {"kindergarten", "Детский сад"},
        {"school", "Школа"},
        {"college", "Колледж"},
        {"university", "Университет"},
        {"car_repair", "Автосервис"},
        {"tyres", "Шины"},
        {"car_parts", "Автозапчасти"},
        {"mobile_phone", "Мобильные телефоны"},
        {"electronics", "Электроника"},
        {"hardware", "Хозяйственный магазин"},
        {"doityourself", "Строительный магазин"},
        {"furniture", "Мебель"},
        {"clothes", "Одежда"},
        {"shoes", "Обувь"},
        {"jewelry", "Ювелирный магазин"},
        {"cosmetics", "Косметика"},
        {"beauty", "Салон красоты"},
        {"hairdresser", "Парикмахерская"},
        {"florist", "Цветы"},
        {"gift", "Подарки"},
        {"books", "Книги"},
        {"stationery", "Канцтовары"},
        {"toys", "Игрушки"},
        {"sports", "Спорттовары"},
        {"optician", "Оптика"},
        {"butcher", "Мясной магазин"},
        {"bakery", "Булочная"},
        {"confectionery", "Кондитерская"},
        {"convenience", "Продукты"},
        {"supermarket", "Супермаркет"},
        {"mall", "Торговый центр"},
        {"department_store", "Универмаг"},
        {"kiosk", "Киоск"},
        {"pawnbroker", "Ломбард"},
        {"laundry", "Прачечная"},
        {"dry_cleaning", "Химчистка"},
        {"travel_agency", "Бюро путешествий"},
        {"travel_agent", "Бюро путешествий"},
        {"estate_agent", "Агентство недвижимости"},
        {"lawyer", "Юридические услуги"},
        {"notary", "Нотариус"},
        {"accountant", "Бухгалтер"},
        {"insurance", "Страховая компания"},
        {"it", "Информационные технологии"},
        {"telecommunication", "Связь"},
        {"newspaper", "Редакция газеты"},
        {"advertising_agency", "Рекламное агентство"},
        {"architect", "Архитектурное бюро"},
        {"employment_agency", "Кадровое агентство"},
        {"logistics", "Логистика"},
        {"courier", "Курьерская служба"},
        {"hostel", "Хостел"},
        {"guest_house", "Гостевой дом"},
        {"hotel", "Гостиница"},
        {"motel", "Мотель"},
        {"apartment", "Апартаменты"},
        {"museum", "Музей"},
        {"gallery", "Галерея"},
        {"coworking_space", "Коворкинг"},
        {"internet_cafe", "Интернет-кафе"},
        {"karaoke", "Караоке"},
        {"hookah_lounge", "Кальянная"},
        {"food_court", "Фуд-корт"},
        {"ice_cream", "Мороженое"},
        {"canteen", "Столовая"},
        {"biergarten", "Пивной сад"},
        {"studio", "Студия"},
        {"photographer", "Фотостудия"},
        {"printing", "Типография"},
        {"tailor", "Ателье"},
        {"shoemaker", "Ремонт обуви"},
        {"key_cutter", "Изготовление ключей"},
        {"plumber", "Сантехник"},
        {"electrician", "Электрик"},
        {"carpenter", "Столяр"},
        {"metal_construction", "Металлоконструкции"},
        {"sauna", "Сауна"},
        {"massage", "Массаж"},
        {"tattoo", "Тату-салон"},
        {"veterinary", "Ветеринар"},
        {"dentist", "Стоматология"},
        {"doctor", "Врач"},
        {"doctors", "Врач"},
        {"clinic", "Клиника"},
        {"hospital", "Больница"},
        {"laboratory", "Лаборатория"},
        {"physiotherapist", "Физиотерапия"},
        {"alternative", "Нетрадиционная медицина"},
        {"fitness_centre", "Фитнес-центр"},
        {"sports_centre", "Спортивный центр"},
        {"swimming_pool", "Бассейн"},
        {"bowling_alley", "Боулинг"},
        {"water_park", "Аквапарк"},
        {"amusement_arcade", "Игровые автоматы"},
        {"dance", "Танцевальный зал"},
        {"casino", "Казино"},
        {"cinema", "Кинотеатр"},
        {"theatre", "Театр"},
        {"nightclub", "Ночной клуб"},
        {"community_centre", "Общественный центр"},
        {"social_facility", "Социальное учреждение"},
        {"arts_centre", "Центр искусств"},
        {"library", "Библиотека"},
        {"post_office", "Почтовое отделение"},
        {"bank", "Банк"},
        {"bureau_de_change", "Обмен валюты"},
        {"money_transfer", "Денежные переводы"},
        {"payment_terminal", "Платёжный терминал"},
        {"fuel", "АЗС"},
        {"car_wash", "Автомойка"},
        {"car_rental", "Аренда автомобилей"},
        {"bicycle_rental", "Велопрокат"},
        {"marketplace", "Рынок"},
        {"pharmacy", "Аптека"},
        {"police", "Полиция"},
        {"fire_station", "Пожарная часть"},
        {"townhall", "Администрация"},
        {"courthouse", "Суд"},
        {"embassy", "Посольство"},
        {"prison", "Тюрьма"},
        {"place_of_worship", "Место поклонения"},
        {"restaurant", "Ресторан"},
        {"cafe", "Кафе"},
        {"fast_food", "Фаст-фуд"},
        {"bar", "Бар"},
        {"pub", "Паб"},
    };
    return names;
}

// Terms of the schema's Russian translation that no reader would type:
// misspellings, slang, and a mistranslation of "public house".
bool IsOddTerm(const std::string& term) {
    static const char* const kOdd[] = {"сумермаркет", "гадюшник", "клубешник", "публичный дом", "качалка",
                                       "пивно ресторан"};
    // The whole term must match byte for byte, so it has to be trimmed first, and a longer phrase
    // containing one of these words passes.
    for (const char* odd : kOdd)
        if (term == odd) return true;
    return false;
}

// A tag value in Cyrillic letters, for the values neither the schema nor our
// table names: better than a Latin word in a Russian tree.
std::string InCyrillic(const std::string& text) {
    // A transliterator keeps state while it works, so the lock is held through the conversion and
    // not just the creation. If ICU cannot create it, the pointer stays null, the text comes back
    // in Latin letters, and the next call tries again.
    static std::mutex lock;
    static std::unique_ptr<icu::Transliterator> latinToCyrillic;
    std::lock_guard guard(lock);
    if (!latinToCyrillic) {
        UErrorCode status = U_ZERO_ERROR;
        latinToCyrillic.reset(icu::Transliterator::createInstance("Latin-Cyrillic", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) latinToCyrillic.reset();
    }
    if (!latinToCyrillic) return text;
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    latinToCyrillic->transliterate(s);
    std::string out;
    s.toUTF8String(out);
    return out;
}

// «Офис IT-компании»: a Latin word in a Russian name, which our own table
// may spell in Russian.
bool HasLatin(const std::string& text) {
    // Working on bytes is enough: the bytes of a Cyrillic letter in UTF-8 are all 0x80 or above
    // and cannot pass for ASCII letters.
    return std::any_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

std::string Readable(std::string value) {
    for (char& c : value)
        if (c == '_') c = ' ';
    return value;
}

// Takes an array of terms or one comma-separated string, and gives an empty list for anything
// else. Trimming comes before the removal of empty entries, so that "a, ,b," leaves a and b.
QStringList TermList(const QJsonValue& terms) {
    QStringList list;
    if (terms.isArray())
        for (const auto& t : terms.toArray()) list << t.toString().trimmed();
    else if (terms.isString())
        for (const QString& t : terms.toString().split(',')) list << t.trimmed();
    list.removeAll(QString());
    return list;
}

}  // namespace

bool UsableTerm(const std::string& term) { return !term.empty() && !IsOddTerm(term); }

std::vector<std::string> PresetAncestors(const std::string& key) {
    std::vector<std::string> chain;
    for (size_t at = key.find('/'); at != std::string::npos; at = key.find('/', at + 1)) chain.push_back(key.substr(0, at));
    chain.push_back(key);
    return chain;
}

TPresetName TPresetNames::Name(const std::string& key) const {
    TPresetName name;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the value is then the whole
    // key.
    const std::string value = key.substr(key.rfind('/') + 1);
    // A schema name with Latin letters is passed over only when our table has the value. «Офис
    // IT-компании» under office/it would thus give way to «Информационные технологии», while such
    // a name whose value is not in the table is kept and put into Cyrillic letters.
    if (auto it = TopLevel().find(key); it != TopLevel().end()) {
        name = it->second;
    } else if (auto it = m_names.find(key); it != m_names.end() && !it->second.Name.empty() &&
                                             (!HasLatin(it->second.Name) || !OwnNames().count(value))) {
        name = it->second;
        if (HasLatin(name.Name)) name.Name = InCyrillic(name.Name);  // «Hi-Fi» in a Russian name
    } else if (auto own = OwnNames().find(value); own != OwnNames().end()) {
        // Only the name is replaced; the schema's search terms for the key are kept.
        if (auto schema = m_names.find(key); schema != m_names.end()) name.Terms = schema->second.Terms;
        name.Name = own->second;
    } else {
        // Underscores become spaces before the letters are converted. A key ending in a slash has
        // an empty value, so the text is tested before its first letter is raised.
        QString readable = QString::fromStdString(InCyrillic(Readable(value)));
        if (!readable.isEmpty()) readable[0] = readable[0].toUpper();
        name.Name = readable.toStdString();
    }
    // The synonym field keeps the terms a reader would type, cut at whole
    // terms to the field's 128 characters.
    QStringList kept;
    // Counts UTF-16 units of the joined text, with 2 for each separator. Terms of 60 and 60 make
    // 122; a third of 4 makes exactly 128 and fits, while one of 5 would make 129 and is left out.
    // The loop goes on after that, as a shorter term may still fit. LocalTerms is filled before
    // the cut and so holds every usable term.
    int length = 0;
    for (const QString& t : QString::fromStdString(name.Terms).split(',')) {
        const QString term = t.trimmed();
        if (!UsableTerm(term.toStdString())) continue;
        name.LocalTerms.push_back(term.toStdString());
        if (length + term.size() + (kept.isEmpty() ? 0 : 2) > 128) continue;
        length += term.size() + (kept.isEmpty() ? 0 : 2);
        kept << term;
    }
    name.Terms = kept.join(QStringLiteral(", ")).toStdString();
    if (auto en = m_english.find(key); en != m_english.end()) name.EnglishTerms = en->second.EnglishTerms;
    // A top-level key is a tag key and not a value, so only a key with a slash adds its last part,
    // as "car parts" for shop/car_parts.
    if (key.find('/') != std::string::npos) name.EnglishTerms.push_back(Readable(value));
    return name;
}

std::string TPresetNames::Refine(const std::string& key, const TTags& tags) const {
    std::string best = key;
    size_t bestTags = 0;
    // The map is sorted, so the keys that start with key + "/" stand together and the loop can
    // stop at the first that does not. The slash keeps shop/car_repair out of a search under
    // shop/car.
    for (auto it = m_tags.lower_bound(key + "/"); it != m_tags.end() && it->first.rfind(key + "/", 0) == 0; ++it) {
        bool all = true;
        for (const auto& [k, v] : it->second) {
            const std::string_view have = Tag(tags, k);
            if (have.empty() || (v != "*" && have != v)) all = false;
        }
        // The preset with the most tags wins. The strict comparison keeps the first in key order
        // on a tie, and a preset with no tags can never win since bestTags starts at 0.
        if (all && it->second.size() > bestTags) best = it->first, bestTags = it->second.size();
    }
    return best;
}

TPresetNames LoadPresetNames(const std::string& dir) {
    TPresetNames names;
    // Without this an empty dir would make the path /presets.json, at the root of the file system.
    if (dir.empty()) return names;
    const QJsonObject presets = ReadJson(dir + "/presets.json");
    for (auto it = presets.begin(); it != presets.end(); ++it) {
        const QJsonObject tags = it.value().toObject().value("tags").toObject();
        // A tag value that is not a JSON string becomes empty, and Refine never matches such a
        // preset.
        auto& list = names.m_tags[it.key().toStdString()];
        for (auto t = tags.begin(); t != tags.end(); ++t) list.emplace_back(t.key().toStdString(), t.value().toString().toStdString());
    }
    const QJsonObject ru =
        ReadJson(dir + "/translations/ru.json").value("ru").toObject().value("presets").toObject().value("presets").toObject();
    for (auto it = ru.begin(); it != ru.end(); ++it) {
        const QJsonObject p = it.value().toObject();
        TPresetName n;
        n.Name = p.value("name").toString().toStdString();
        n.Terms = TermList(p.value("terms")).join(", ").toStdString();
        // An entry without a name is stored too: Name passes over it but may still use its terms.
        names.m_names[it.key().toStdString()] = n;
    }
    const QJsonObject en =
        ReadJson(dir + "/translations/en.json").value("en").toObject().value("presets").toObject().value("presets").toObject();
    for (auto it = en.begin(); it != en.end(); ++it) {
        const QJsonObject p = it.value().toObject();
        TPresetName n;
        n.Name = p.value("name").toString().toStdString();
        // The English name goes in as a term itself, since Name copies only EnglishTerms from this
        // map.
        if (!n.Name.empty()) n.EnglishTerms.push_back(n.Name);
        for (const QString& t : TermList(p.value("terms"))) n.EnglishTerms.push_back(t.toStdString());
        names.m_english[it.key().toStdString()] = n;
    }
    return names;
}

}  // namespace urbis::citybuild
