// The directory's firm searches and a category's firms: what fills the
// result list that the firm list shows.
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "data/category_terms.h"
#include "data/data_module.h"
#include "data/phone_match.h"

namespace urbis::data {

namespace {

// A street or house name as typed or stored, for comparing: the map, the
// typist and the publisher do not agree on case ("12а", "12А") or on
// padding blanks.
QString Caseless(const QString& house) { return house.trimmed().toUpper(); }

// Runs `sql`, whose "%1" stands for a list of marks, for the distinct IDs in
// bounded chunks, `before` bound ahead of each chunk's IDs.
void ForIdChunks(TDatabase& db, const QString& sql, const QVariantList& before, std::vector<int32_t> ids,
                 const std::function<void(const QSqlQuery&)>& row) {
    // With a repeated ID in two chunks the same rows would be handed over twice; made distinct,
    // every stored match reaches the callback once.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // SQLite limits the marks in one statement. 1200 distinct IDs run as 500, 500 and 200, and an
    // empty list runs no query at all.
    constexpr size_t kChunk = 500;
    for (size_t from = 0; from < ids.size(); from += kChunk) {
        const size_t to = std::min(ids.size(), from + kChunk);
        QStringList marks;
        for (size_t i = from; i < to; ++i) marks << QStringLiteral("?");
        QSqlQuery q(db.Sql());
        q.setForwardOnly(true);
        if (!q.prepare(sql.arg(marks.join(QLatin1Char(','))))) {
            db.NoteError(q.lastError());
            return;
        }
        // These values are bound first, so their marks must stand ahead of the ID list in the
        // statement, as "KATEG"=? does in FirmsOfCategory.
        for (const QVariant& v : before) q.addBindValue(v);
        for (size_t i = from; i < to; ++i) q.addBindValue(ids[i]);
        if (!q.exec()) {
            db.NoteError(q.lastError());
            return;
        }
        while (q.next()) row(q);
        // Stepping through the rows can fail midway and just looks like the end of them; damage
        // met there is noted here.
        db.NoteError(q.lastError());
    }
}

// How many firms carry each of the IDs (a firm view linked by ID shows them all).
std::unordered_map<int32_t, int> FirmCounts(TDatabase& db, const std::vector<int32_t>& ids) {
    // An ID that no firm carries gets no entry, so callers use contains to drop links that lead
    // nowhere. A count above 1 means several firms share the ID.
    std::unordered_map<int32_t, int> counts;
    ForIdChunks(db, QStringLiteral("SELECT \"ID\" FROM \"Main\" WHERE \"ID\" IN (%1)"), {}, ids,
                [&](const QSqlQuery& q) { ++counts[q.value(0).toInt()]; });
    return counts;
}

// Those of the firm IDs that have the category among theirs.
std::unordered_set<int32_t> FirmsOfCategory(TDatabase& db, int32_t category, const std::vector<int32_t>& ids) {
    std::unordered_set<int32_t> found;
    ForIdChunks(db, QStringLiteral("SELECT DISTINCT \"Link\" FROM \"Tovar\" WHERE \"KATEG\"=? AND \"Link\" IN (%1)"),
                {category}, ids, [&](const QSqlQuery& q) { found.insert(q.value(0).toInt()); });
    return found;
}

}  // namespace

// Puts the views that the searches use back to a fixed state, whatever the search did to them, so
// running it twice does no harm. The search views end unfiltered, while the firm list ends with
// its filter on and the filter text empty.
void TDM::EndSearch() {
    PrefilterIDs.Clear();
    View(QStringLiteral("MainSearsh"))->SetFiltered(false);
    for (const char* name : {"AddressSearsh", "AddressSearsh1"}) {
        TTableView* v = View(QString::fromLatin1(name));
        v->SetFilter(QString());
        v->SetFiltered(false);
    }
    TTableView* firms = View(QStringLiteral("MainTable"));
    firms->SetFilter(QString());
    firms->SetFiltered(true);
}

namespace {
// Ends the search it is made in on every way out.
struct SearchScope {
    // Must hold a function, as the destructor calls it without asking, on early returns and
    // exceptions alike. Declared first in each search, the scope ends last, when ResultIDs already
    // has its new content. A copy of it would end the search twice.
    std::function<void()> end;
    ~SearchScope() { end(); }
};
}  // namespace

// The IDs come in the order of the view, and an ID shown twice is listed twice.
std::vector<int32_t> TDM::ListedFirmIds() {
    std::vector<int32_t> ids;
    View(QStringLiteral("MainTable"))->ForEach({QStringLiteral("ID")}, [&](const std::vector<QVariant>& v) {
        ids.push_back(v[0].toInt());
    });
    return ids;
}

// ---- word search ------------------------------------------------------------------------------

std::pair<uint64_t, qint64> TDM::WordIndexStamp() {
    TDatabase* db = Database(TDatabaseId::Main);
    if (!db || !db->IsOpen()) return {0, -1};
    // The tables and columns the index is made of (asked on every search: made once).
    static const std::vector<std::pair<QString, QStringList>> read = {
        {QStringLiteral("Main"), {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Raiting")}},
        {QStringLiteral("Reklama"), {QStringLiteral("Link"), QStringLiteral("Memo")}},
        {QStringLiteral("Tovar"), {QStringLiteral("Link"), QStringLiteral("KATEG")}},
        {QStringLiteral("Kateg"), {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("Synonym")}},
    };
    uint64_t writes = 0;
    for (const auto& [table, columns] : read) writes += db->WriteCount(table, columns);
    return {writes, db->DataVersion()};
}

const TFirmWordIndex& TDM::FirmWordIndex() {
    const auto stamp = WordIndexStamp();
    if (m_wordIndex && stamp == m_wordIndexStamp) return *m_wordIndex;
    m_wordIndex = std::make_shared<TFirmWordIndex>();
    m_wordIndexStamp = stamp;
    TTableView* firms = View(QStringLiteral("RemarksSearshMAIN"));
    if (!firms || !firms->Active()) return *m_wordIndex;
    TDatabase& db = firms->Database();
    // Read without moving any view: the firms in the view's order, and of
    // each firm's adverts the first in link order — its lowest row, as the
    // adverts' link index holds the link alone.
    QSqlQuery q(db.Sql());
    q.setForwardOnly(true);
    int total = 0;
    if (q.exec(QStringLiteral("SELECT count(*) FROM \"Main\"")) && q.next()) total = q.value(0).toInt();
    if (OnSearchProgress) OnSearchProgress(0, total);

    std::unordered_map<int32_t, QString> memos;
    if (q.exec(QStringLiteral("SELECT \"Link\",\"Memo\" FROM \"Reklama\" ORDER BY rowid"))) {
        while (q.next()) {
            const auto [at, added] = memos.try_emplace(q.value(0).toInt());
            if (added) at->second = q.value(1).toString().toUpper();
        }
    }
    db.NoteError(q.lastError());
    // What each firm's categories are called — names, synonyms and the
    // readers' terms — counts as its memo's words: "pharmacy" or "аптека"
    // finds a pharmacy named by its brand.
    {
        std::unordered_map<int32_t, QString> categoryWords;
        const auto terms = ReadCategoryTerms(db.Sql());
        if (q.exec(QStringLiteral("SELECT \"ID\",\"NAME\",\"Synonym\" FROM \"Kateg\""))) {
            while (q.next()) {
                const int32_t id = q.value(0).toInt();
                QString words = q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
                if (const auto t = terms.find(id); t != terms.end()) words += QLatin1Char(' ') + t->second.join(QLatin1Char(' '));
                categoryWords[id] = words.toUpper();
            }
        }
        db.NoteError(q.lastError());
        if (!categoryWords.empty() && q.exec(QStringLiteral("SELECT DISTINCT \"Link\",\"KATEG\" FROM \"Tovar\""))) {
            while (q.next()) {
                const auto words = categoryWords.find(q.value(1).toInt());
                if (words == categoryWords.end()) continue;
                QString& memo = memos[q.value(0).toInt()];
                memo += QStringLiteral("\n") + words->second;
            }
        }
        db.NoteError(q.lastError());
    }

    m_wordIndex->Reserve(static_cast<size_t>(total));
    int done = 0;
    firms->ForEach({QStringLiteral("ID"), QStringLiteral("Name")}, [&](const std::vector<QVariant>& v) {
        const int32_t id = v[0].toInt();
        const auto memo = memos.find(id);
        m_wordIndex->Add(id, v[1].toString().toUpper(), memo == memos.end() ? QStringView() : QStringView(memo->second));
        if (OnSearchProgress && ++done % 4096 == 0) OnSearchProgress(std::min(done, total), total);
    });
    memos = {};
    m_wordIndex->Build();
    return *m_wordIndex;
}

bool TDM::SearchByWords(const QString& text) {
    if (text.trimmed().isEmpty()) return false;
    SearchScope scope{[this] { EndSearch(); }};
    ResultIDs.Clear();
    const QStringList words = SplitSearchWords(text);
    const TFirmWordIndex& index = FirmWordIndex();
    TWordSearchResult result = index.Search(words);
    const int total = static_cast<int>(index.Size());
    if (OnSearchProgress) OnSearchProgress(total, total);
    const bool any = !result.Ids.empty();
    m_lastWordSearchForgiving = result.Forgiving;
    m_lastSimilarWords = result.Similar.join(QLatin1Char(' ')).toLower();
    ResultIDs.Assign(std::move(result.Ids));
    return any;
}

void TDM::ShowWordSearchResult(std::vector<int32_t> found) {
    SearchScope scope{[this] { EndSearch(); }};
    m_lastWordSearchForgiving = false;
    m_lastSimilarWords.clear();
    ResultIDs.Assign(std::move(found));
}

void TDM::ShowWordSearchResult(TWordSearchResult result) {
    SearchScope scope{[this] { EndSearch(); }};
    m_lastWordSearchForgiving = result.Forgiving;
    m_lastSimilarWords = result.Similar.join(QLatin1Char(' ')).toLower();
    ResultIDs.Assign(std::move(result.Ids));
}

// The index holds upper-case words, hence the lowering at the end. ResultIDs and the view filters
// are not touched.
QString TDM::SuggestWords(const QString& text) {
    const QStringList words = SplitSearchWords(text);
    if (words.isEmpty()) return {};
    return FirmWordIndex().Suggest(words).join(QLatin1Char(' ')).toLower();
}

// ---- address and extended search ------------------------------------------------------------------

std::optional<int32_t> TDM::StreetId(const QString& name) {
    // The first street in name order whose name is this one in any case.
    const QString wanted = Caseless(name);
    // The callback has no way to stop the walk, so the test for an empty id keeps the first match
    // and later streets of the same name are passed over.
    std::optional<int32_t> id;
    if (wanted.isEmpty()) return id;
    View(QStringLiteral("StreetTable"))->ForEach({QStringLiteral("ID"), QStringLiteral("NAME")},
                                                 [&](const std::vector<QVariant>& v) {
                                                     if (!id && Caseless(v[1].toString()) == wanted) id = v[0].toInt();
                                                 });
    return id;
}

// Finds the addresses that fit either of two places, then the firms behind them, limited to a
// category unless that is -1. The result was emptied first, so every early return means nothing
// found.
void TDM::SearchByAddress(int32_t category, const QString& street1, const QString& house1, const QString& street2,
                          const QString& house2) {
    SearchScope scope{[this] { EndSearch(); }};
    ResultIDs.Clear();
    struct Place {
        int32_t Street;
        QString House;  // empty: any house
    };
    // An unknown first street does not end the search; a second one that exists is still looked
    // up.
    std::vector<Place> places;
    // A street that does not exist matches no address.
    if (auto id = StreetId(street1)) places.push_back({*id, Caseless(house1)});
    if (!street2.trimmed().isEmpty())
        if (auto id = StreetId(street2)) places.push_back({*id, Caseless(house2)});
    if (places.empty()) return;

    // The addresses on the streets, their houses compared here without regard to case.
    QStringList filter;
    // Marks and values grow together: streets 5 and 9 give "(STREET=?) or (STREET=?)" with 5, 9.
    // The houses are left to the callback, since Caseless also folds letters beyond ASCII, which
    // SQLite's own upper and NOCASE do not.
    QVariantList params;
    for (const Place& p : places) {
        filter << QStringLiteral("(STREET=?)");
        params << p.Street;
    }
    TTableView* addresses = View(QStringLiteral("AddressSearsh1"));
    addresses->SetFilter(filter.join(QStringLiteral(" or ")), params);
    addresses->SetFiltered(true);
    std::vector<int32_t> links;
    addresses->ForEach({QStringLiteral("Link"), QStringLiteral("Street"), QStringLiteral("House")},
                       [&](const std::vector<QVariant>& v) {
                           const int32_t street = v[1].toInt();
                           for (const Place& p : places)
                               if (p.Street == street && (p.House.isEmpty() || Caseless(v[2].toString()) == p.House)) {
                                   links.push_back(v[0].toInt());
                                   // Leaves at the first fit, so an address that suits both places
                                   // adds its firm once. A firm with two fitting addresses is
                                   // still in links twice.
                                   return;
                               }
                       });
    if (links.empty()) return;

    TDatabase& db = addresses->Database();
    const auto firms = FirmCounts(db, links);
    std::unordered_set<int32_t> ofCategory;
    if (category != -1) ofCategory = FirmsOfCategory(db, category, links);
    std::vector<int32_t> found;
    // Keeps the order of the address view and drops links that lead to no stored firm.
    for (int32_t link : links)
        if (firms.contains(link) && (category == -1 || ofCategory.contains(link))) found.push_back(link);
    ResultIDs.Assign(std::move(found));
}

void TDM::SearchExtended(const QString& street, const QString& house, const QString& phone, const QString& email) {
    SearchScope scope{[this] { EndSearch(); }};
    const QString wantedStreet = street.trimmed().toUpper();
    const QString wantedHouse = Caseless(house);
    // A phone by its digits, in whatever notation either side wrote it.
    const bool phoneTyped = !phone.trimmed().isEmpty();
    const QString wantedPhone = phoneTyped ? TypedPhoneDigits(phone, PhoneCountryCode()) : QString();
    const QString wantedEmail = email.toUpper();
    ResultIDs.Clear();
    if (!wantedStreet.isEmpty() && !phoneTyped && wantedEmail.isEmpty()) {
        SearchByAddress(-1, wantedStreet, wantedHouse);
        return;
    }

    TTableView* firms = View(QStringLiteral("MainSearsh"));
    if (phoneTyped || !wantedEmail.isEmpty()) {
        std::vector<int32_t> passed;
        for (const TTypeMainTable& firm : FirmCache())
            if ((!phoneTyped || PhoneListHolds(firm.PhoneDigits, wantedPhone)) &&
                (wantedEmail.isEmpty() || firm.Email.contains(wantedEmail)))
                passed.push_back(firm.ID);
        if (passed.empty()) return;
        PrefilterIDs.Assign(std::move(passed));
        firms->SetFiltered(true);
    }
    std::vector<int32_t> ids;
    firms->ForEach({QStringLiteral("ID")}, [&](const std::vector<QVariant>& v) { ids.push_back(v[0].toInt()); });

    // Each firm's addresses as one text, " TOWN STREET<>HOUSE<>" per address
    // in the address view's order, and the street and house looked for in it.
    std::unordered_map<int32_t, QString> addressTexts;
    if (!wantedStreet.isEmpty()) {
        TTableView* addresses = View(QStringLiteral("AddressSearsh"));
        const auto& lookups = addresses->Design().Lookups;
        auto lookup = [&](const char* name) {
            for (const auto& l : lookups)
                if (l.Name == QLatin1String(name)) return addresses->LookupExpression(l);
            return QStringLiteral("NULL");
        };
        const QString sql = QStringLiteral("SELECT t.\"Link\",%1,%2,t.\"House\" FROM \"Address\" AS t "
                                           "WHERE t.\"Link\" IN (%3) ORDER BY ")
                                .arg(lookup("TownStr"), lookup("StreetStr"), QStringLiteral("%1")) +
                            addresses->OrderBy();
        ForIdChunks(addresses->Database(), sql, {}, ids, [&](const QSqlQuery& q) {
            addressTexts[q.value(0).toInt()] += QLatin1Char(' ') + q.value(1).toString().toUpper() + QLatin1Char(' ') +
                                                q.value(2).toString().toUpper() + QStringLiteral("<>") +
                                                Caseless(q.value(3).toString()) + QStringLiteral("<>");
        });
    }
    const QString wantedAddress = wantedStreet + QStringLiteral("<>") + wantedHouse + QStringLiteral("<>");
    std::vector<int32_t> found;
    for (int32_t id : ids) {
        if (found.size() >= static_cast<size_t>(kExtendedSearchLimit)) break;
        if (!wantedStreet.isEmpty()) {
            const auto text = addressTexts.find(id);
            if (text == addressTexts.end() || !text->second.contains(wantedAddress)) continue;
        }
        found.push_back(id);
    }
    ResultIDs.Assign(std::move(found));
}

// ---- a category's firms ---------------------------------------------------------------------------

void TDM::FillCategoryFirms(int32_t categoryId) {
    ResultIDs.Clear();
    TTableView* links = View(QStringLiteral("TovarTable1"));
    links->SetFilter(QStringLiteral("KATEG=?"), {categoryId});
    links->SetFiltered(true);
    std::vector<int32_t> firmIds;
    links->ForEach({QStringLiteral("Link")}, [&](const std::vector<QVariant>& v) { firmIds.push_back(v[0].toInt()); });
    std::vector<int32_t> found;
    if (!firmIds.empty()) {
        // Every firm of each link, as often as the category names it.
        const auto firms = FirmCounts(links->Database(), firmIds);
        // With links 7, 7, 9 and ID 9 carried by two firms, the list becomes 7, 7, 9, 9. A link
        // without a firm adds nothing.
        for (int32_t id : firmIds)
            if (const auto it = firms.find(id); it != firms.end()) found.insert(found.end(), it->second, id);
    }
    // Also assigned when the category has no firms, leaving the result empty.
    ResultIDs.Assign(std::move(found));
    TTableView* list = View(QStringLiteral("MainTable"));
    list->SetFilter(QString());
    list->SetFiltered(true);
}

}  // namespace urbis::data
