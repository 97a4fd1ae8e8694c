/*
 * Finds real-estate offers and turns them into HTML rows, a detailed card, choice lists for the
 * filter fields and addresses for map markers. A search becomes a condition text with parameters,
 * which is set as the filter of the shared offers view and also run as a separate SQL query that
 * fills plain TOfferSummary records. The view is shared state: its index gives the order of the
 * records, and its filter and current row decide what the card finds first. So the index has to be
 * set before listing, and both listing and drawing a card can change what the view shows.
 */
#include "directory/estate.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlQuery>

#include <unordered_map>
#include <unordered_set>

#include "data/data_module.h"
#include "data/filter_expr.h"
#include "directory/firm_texts.h"
#include "directory/html_text.h"

namespace urbis::directory {

namespace {

// Names the shared view; the SQL in ReadOffers spells out the table of the same name, so the two
// have to change together.
const QString kOffers = QStringLiteral("Nedvigimost");
QString AllText() { return QCoreApplication::translate("urbis::directory::OfferTexts", "Все"); }

QSqlDatabase MainSql(data::TDM& dm) { return dm.Database(data::TDatabaseId::Main)->Sql(); }

// The line break keeps the two parts apart, so street 1 with house "25" and street 12 with house
// "5" get different keys. The house is trimmed, but its case is kept.
QString AddressKey(int32_t street, const QString& house) { return QString::number(street) + QLatin1Char('\n') + house.trimmed(); }

// Reads the offers the view shows, in its order, with what their rows need:
// one query with the view's own condition and order, so the view itself
// lists its rows only when a card needs them.
std::vector<TOfferSummary> ReadOffers(data::TDM& dm, const QString& text, const QVariantList& params) {
    std::vector<TOfferSummary> offers;
    data::TTableView& view = dm[kOffers];
    // The columns are read by position below, 0 to 6. The street name comes from a subquery with
    // LIMIT 1, so a repeated street code cannot double an offer, and an offer whose street is
    // missing stays in the list with an empty name.
    QString sql = QStringLiteral(
        "SELECT \"ID\", \"Street\", \"House\", \"Level\", \"Komnat\", \"Cena\", "
        "(SELECT s.\"NAME\" FROM \"Street\" s WHERE s.\"ID\" = \"Nedvigimost\".\"Street\" LIMIT 1) FROM \"Nedvigimost\"");
    QVariantList bound;
    if (!text.trimmed().isEmpty()) {
        const auto condition = data::TranslateFilter(text, params, view.Table());
        // A condition that cannot be translated gives an empty list; going on without it would
        // list the whole table.
        if (!condition) return offers;
        sql += QStringLiteral(" WHERE ") + condition->Sql;
        bound = condition->Params;
    }
    // The order comes from the view's current index, so SearchOffers sets that index before it
    // gets here.
    sql += QStringLiteral(" ORDER BY ") + view.OrderBy();
    QSqlQuery q(MainSql(dm));
    q.setForwardOnly(true);
    q.prepare(sql);
    // Values are bound by position, in the order in which the translated condition lists them.
    for (const QVariant& v : bound) q.addBindValue(v);
    if (!q.exec()) return offers;
    while (q.next()) {
        TOfferSummary o;
        o.ID = q.value(0).toInt();
        o.StreetCode = q.value(1).toInt();
        o.House = q.value(2).toString().trimmed();
        // Floor, rooms and price stay QVariant so that OfferRowHtml can tell a null from a stored
        // 0.
        o.Level = q.value(3);
        o.Komnat = q.value(4);
        o.Cena = q.value(5);
        o.Street = q.value(6).toString().trimmed();
        offers.push_back(std::move(o));
    }
    if (offers.empty()) return offers;
    // House photos by address and each offer's first flat photo, read once.
    std::unordered_set<QString> housePhotos;
    // If this query or the next one fails, the offers are still returned, just without their photo
    // marks.
    if (q.exec(QStringLiteral("SELECT \"Street\", \"House\" FROM \"Nedvigimost_photo\"")))
        while (q.next()) housePhotos.insert(AddressKey(q.value(0).toInt(), q.value(1).toString()));
    std::unordered_map<int32_t, int32_t> firstFlatPhoto;
    // Sorting by rowid within each offer and using emplace, which ignores a key already present,
    // keeps the first photo: for offer 7 with photos 31 and then 40, 31 stays.
    if (q.exec(QStringLiteral("SELECT \"Link\", \"ID\" FROM \"Nedvigimost_KvartPhoto\" ORDER BY \"Link\", rowid")))
        while (q.next()) firstFlatPhoto.emplace(q.value(0).toInt(), q.value(1).toInt());
    for (auto& o : offers) {
        o.HousePhoto = housePhotos.count(AddressKey(o.StreetCode, o.House)) > 0;
        if (auto it = firstFlatPhoto.find(o.ID); it != firstFlatPhoto.end()) o.FirstFlatPhoto = it->second;
    }
    return offers;
}

// Sets the same condition on the shared view and in the direct query, so the view and the returned
// records agree. The view keeps this filter afterwards, and OfferCardHtml searches under it first.
std::vector<TOfferSummary> ListWithFilter(data::TDM& dm, const QString& text, const QVariantList& params) {
    data::TTableView& view = dm[kOffers];
    view.SetFilter(text, params);
    // An empty condition switches filtering off, so a search with no criteria lists every offer.
    view.SetFiltered(!text.isEmpty());
    return ReadOffers(dm, text, params);
}

QString Num(const QVariant& v) { return QString::number(v.toLongLong()); }

}  // namespace

// Reads a typed whole number: "1 500 000" gives 1500000. Empty text, a sign, a decimal point or
// any letter gives 0, which EstateCondition takes as no limit.
int64_t ParseAmount(const QString& text) {
    QString digits = text.trimmed();
    digits.remove(QLatin1Char(' '));
    // Number groups may also be separated by no-break spaces, which the removal of plain spaces
    // leaves in place.
    digits.remove(QChar(0x00A0));
    // Twelve digits at most, so the conversion below cannot overflow 64 bits.
    if (digits.isEmpty() || digits.size() > 12) return 0;
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    return digits.toLongLong();
}

// Gives a room count from 1 to 999, the special value for the "more than four" choice, or 0 for no
// condition. The choice's wording is compared first, since ParseAmount would turn words into 0.
int ParseRooms(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(MoreThanFourText(), Qt::CaseInsensitive) == 0) return kMoreThanFourRooms;
    const int64_t n = ParseAmount(t);
    return n > 0 && n < 1000 ? static_cast<int>(n) : 0;
}

// Joins one bracketed part for each field that is set. Rooms 2 and a price from 1500 give
// "(Komnat=?) and (Cena>?)" with the parameters 2 and 1500. The limits are strict, so an offer at
// exactly 1500 is not listed. With nothing set the text is empty.
TEstateCondition EstateCondition(const TEstateFilter& f) {
    QStringList parts;
    QVariantList params;
    // An invalid value marks a part that has no "?", so the number of parameters always equals the
    // number of placeholders, in the same order.
    auto part = [&](const char* text, const QVariant& value) {
        parts << QString::fromLatin1(text);
        if (value.isValid()) params << value;
    };
    if (f.Kind > 0) part("(Type_Nedvig=?)", f.Kind);
    if (f.District > 0) part("(Rajon=?)", f.District);
    if (f.Street != 0) part("(Street=?)", f.Street);
    // Tested before the plain count, so the special value is never compared with the column as if
    // it were a number of rooms.
    if (f.Rooms == kMoreThanFourRooms) part("(Komnat>4)", {});
    else if (f.Rooms > 0) part("(Komnat=?)", f.Rooms);
    // The cast picks a type QVariant can be built from on every platform; int64_t may be long,
    // which has no constructor of its own there.
    if (f.PriceFrom > 0) part("(Cena>?)", static_cast<qlonglong>(f.PriceFrom));
    if (f.PriceTo > 0) part("(Cena<?)", static_cast<qlonglong>(f.PriceTo));
    if (f.AreaFrom > 0) part("(Square_Sum>?)", static_cast<qlonglong>(f.AreaFrom));
    if (f.AreaTo > 0) part("(Square_Sum<?)", static_cast<qlonglong>(f.AreaTo));
    if (f.NewOnly) part("(Novostroy=1)", {});
    return {parts.join(QStringLiteral(" and ")), params};
}

// Positions in the table are the sort numbers kept in TEstateFilter, so reordering the names
// changes what a stored number means. A number out of range falls back to the first index. If
// kEstateSortCount grows without a name being added, the new slot is null and gives an empty index
// name.
QString EstateSortIndex(int sort) {
    static const char* const kIndexes[kEstateSortCount] = {"KomnatIndex", "CenaIndex", "SquareIndex", "RieltorIndex",
                                                           "LevelIndex"};
    return QString::fromLatin1(kIndexes[sort >= 0 && sort < kEstateSortCount ? sort : 0]);
}

// The index goes first because ReadOffers takes its ORDER BY from the view. It stays set
// afterwards, so OffersAtAddress and OffersOfAgent, which set none, list in whatever order the
// view has by then.
std::vector<TOfferSummary> SearchOffers(data::TDM& dm, const TEstateFilter& filter) {
    dm[kOffers].SetIndexName(EstateSortIndex(filter.Sort));
    const TEstateCondition c = EstateCondition(filter);
    return ListWithFilter(dm, c.Text, c.Params);
}

// Nothing means that no street has this name; an empty list means the street is known but has no
// offers at this house.
std::optional<std::vector<TOfferSummary>> OffersAtAddress(data::TDM& dm, const QString& streetName, const QString& house) {
    // The map writes its addresses in its own case: names and houses are
    // compared without regard to case.
    const QString wanted = streetName.trimmed().toUpper();
    std::optional<int32_t> street;
    QSqlQuery q(MainSql(dm));
    // Names are folded by QString, which handles Cyrillic letters, so the rows are compared here
    // and not in SQL. The first match in rowid order wins.
    if (q.exec(QStringLiteral("SELECT \"ID\", \"NAME\" FROM \"Street\" ORDER BY rowid")))
        while (!street && q.next())
            if (q.value(1).toString().trimmed().toUpper() == wanted) street = q.value(0).toInt();
    if (!street) return std::nullopt;
    // The filter below compares houses exactly, so the given house is replaced by the spelling the
    // table holds. For "12а" against a stored "12А " the loop takes "12А " with its space and
    // capital. With no match the trimmed input is used as it is.
    QString stored = house.trimmed();
    q.prepare(QStringLiteral("SELECT DISTINCT \"House\" FROM \"Nedvigimost\" WHERE \"Street\" = ?"));
    q.addBindValue(*street);
    if (q.exec())
        while (q.next())
            if (q.value(0).toString().trimmed().compare(stored, Qt::CaseInsensitive) == 0) {
                stored = q.value(0).toString();
                break;
            }
    return ListWithFilter(dm, QStringLiteral("Street=? and House=?"), {*street, stored});
}

// Lists one agency's offers and then switches the view's filter off, so the view is not left
// narrowed to that agency. The returned records are already copies and do not change with it.
std::vector<TOfferSummary> OffersOfAgent(data::TDM& dm, int32_t agentId) {
    std::vector<TOfferSummary> offers = ListWithFilter(dm, QStringLiteral("Rieltor=?"), {agentId});
    dm[kOffers].SetFiltered(false);
    return offers;
}

// Builds one list row. Its links carry their target in the fragment: "#M_" with a flat photo's
// number, "#A_:" with street and house separated by a colon.
QString OfferRowHtml(const TOfferSummary& o) {
    QString html;
    if (o.HousePhoto || o.FirstFlatPhoto != 0) {
        // A house photo alone shows the picture without a link; the link needs a flat photo's
        // number.
        if (o.FirstFlatPhoto == 0) html += QStringLiteral("<IMG src=\"photo\">&nbsp;");
        else html += QStringLiteral("<A href=\"#M_%1\"><IMG src=\"photo\"></a>&nbsp;").arg(o.FirstFlatPhoto);
    }
    const QString street = HtmlEscape(o.Street), house = HtmlEscape(o.House);
    // The whole href is escaped once more after LinkPart, because it stands inside a quoted
    // attribute.
    html += QStringLiteral("<A href=\"") + HtmlEscape(QStringLiteral("#A_:") + LinkPart(o.Street) + QLatin1Char(':') + LinkPart(o.House)) +
            QStringLiteral("\"><b><font color=\"#2554C7\" size=\"2\">") + street + QStringLiteral("</b>, <b>") + house +
            QStringLiteral("</font></a>&nbsp;&nbsp;&nbsp;&nbsp;<font color=\"#254117\" size=\"1\">") +
            (o.Level.isNull() ? QString() : Num(o.Level)) + QStringLiteral(" ") + QCoreApplication::translate("urbis::directory::OfferTexts", "этаж") + QStringLiteral("</font></b><BR>");
    const bool rooms = o.Komnat.toLongLong() > 0;
    if (rooms)
        html += QStringLiteral("<font color=\"#254117\" size=\"1\">") + QCoreApplication::translate("urbis::directory::OfferTexts", "Комнат:") + QStringLiteral("</font><b> <font color=\"#254117\" size=\"1\">") +
                Num(o.Komnat) + QStringLiteral("</font></b>");
    // Null and 0 differ here: a null price leaves out the line break as well, while a price of 0
    // or less prints no amount but keeps the break.
    if (!o.Cena.isNull()) {
        if (rooms) html += QStringLiteral(",&nbsp;");
        if (o.Cena.toLongLong() > 0)
            html += QStringLiteral("<font color=\"#254117\" size=\"1\">") + QCoreApplication::translate("urbis::directory::OfferTexts", "Цена:") + QStringLiteral(" </font><font color=\"#254117\" size=\"1\"><b>") +
                    Num(o.Cena) + QStringLiteral(" ") + QCoreApplication::translate("urbis::directory::OfferTexts", "т.р.") + QStringLiteral("</b></font>");
        html += QStringLiteral("<BR>");
    }
    html += QStringLiteral("<font color=\"#800517\" size=\"1\"><B>") + QCoreApplication::translate("urbis::directory::OfferTexts", "Подробнее...") + QStringLiteral("</b></font>");
    return html;
}

// Moves the shared offers view to the offer and builds its card from that row and the related
// views. Returns an empty string when the offer does not exist. Callers have to expect the view's
// current row to change, and its filter too if the offer lies outside it.
QString OfferCardHtml(data::TDM& dm, int32_t offerId) {
    data::TTableView& offer = dm[kOffers];
    // Searching under the present filter first keeps the user's list filtered whenever the offer
    // is in it.
    if (!offer.Locate(QStringLiteral("ID"), offerId)) {
        // An offer listed before (the history, an agent's list) is looked for among all.
        offer.SetFiltered(false);
        if (!offer.Locate(QStringLiteral("ID"), offerId)) return {};
    }
    auto text = [](data::TTableView& v, const char* field) { return v.Text(QString::fromLatin1(field)).trimmed(); };
    auto esc = [&](data::TTableView& v, const char* field) { return HtmlEscape(text(v, field)); };
    QString html;
    data::TTableView& housePhotos = dm[QStringLiteral("Photo")];
    // The photos are matched by street and house, not by offer, so offers in one building share
    // them. The filter stays on the Photo view afterwards.
    housePhotos.SetFilter(QStringLiteral("Street=? and House=?"), {offer.Int(QStringLiteral("Street")), text(offer, "House")});
    housePhotos.SetFiltered(true);
    if (!housePhotos.IsEmpty())
        html += (QStringLiteral("<A href=\"#P_%1\"><B><font color=\"#800517\">") + QCoreApplication::translate("urbis::directory::OfferTexts", "Фотографии дома") + QStringLiteral("</A></b></font>"))
                    .arg(housePhotos.Int(QStringLiteral("ID")));
    // No filter or Locate is applied here, unlike for the house photos: the rows are taken as the
    // view gives them once the offer is current, so this has to come after the Locate above.
    data::TTableView& flatPhotos = dm[QStringLiteral("KvartPhoto")];
    if (!flatPhotos.IsEmpty())
        html += (QStringLiteral("<BR><A href=\"#M_%1\"><font color=\"#800517\"><B>") + QCoreApplication::translate("urbis::directory::OfferTexts", "Фотографии квартиры") + QStringLiteral("</b></font></A><BR>"))
                    .arg(flatPhotos.Int(QStringLiteral("ID")));
    html += QStringLiteral("<font color=\"#2554C7\"><B>") + QCoreApplication::translate("urbis::directory::OfferTexts", "Здание:") + QStringLiteral("</b></font><BR>");
    // Drops the label together with an empty value. Only the value is escaped; the text before and
    // after it is markup.
    auto row = [&](const char* field, const QString& before, const QString& after) {
        const QString value = text(offer, field);
        if (!value.isEmpty()) html += before + HtmlEscape(value) + after;
    };
    row("Type_HouseSTR", QStringLiteral("<font color=\"#348017\">&nbsp;&nbsp;&nbsp;") + QCoreApplication::translate("urbis::directory::OfferTexts", "тип:") + QStringLiteral(" <b>"), QStringLiteral("</b></font><BR>"));
    row("Level", QStringLiteral("<font color=\"#348017\">&nbsp;&nbsp;&nbsp;") + QCoreApplication::translate("urbis::directory::OfferTexts", "этаж:") + QStringLiteral(" <b>"), QStringLiteral("</b></font>"));
    row("LevelVsego", QStringLiteral("<font color=\"#348017\"> ") + QCoreApplication::translate("urbis::directory::OfferTexts", "этажей:") + QStringLiteral(" <b>"), QStringLiteral("</b></font><BR>"));
    row("MaterialStr", QStringLiteral("<font color=\"#348017\">&nbsp;&nbsp;&nbsp;") + QCoreApplication::translate("urbis::directory::OfferTexts", "материал:") + QStringLiteral(" <b>"), QStringLiteral("</b></font><BR>"));
    html += QStringLiteral("<font color=\"#2554C7\"><B>") + QCoreApplication::translate("urbis::directory::OfferTexts", "Помещение:") + QStringLiteral("</b><BR>");
    // Like row, but an area stored as "0" also counts as not given and is left out.
    auto area = [&](const char* field, const QString& before) {
        const QString value = text(offer, field);
        if (!value.isEmpty() && value != QLatin1String("0")) html += before + HtmlEscape(value) + QStringLiteral("</b>");
    };
    area("Square_Sum", QStringLiteral("<font color=\"#348017\">&nbsp;&nbsp;&nbsp;S ") + QCoreApplication::translate("urbis::directory::OfferTexts", "общая:") + QStringLiteral(" <b>"));
    area("Square_Live", QStringLiteral("<font color=\"#348017\"> ") + QCoreApplication::translate("urbis::directory::OfferTexts", "жил:") + QStringLiteral(" <b>"));
    area("Square_Kitchen", QStringLiteral("<font color=\"#348017\"> ") + QCoreApplication::translate("urbis::directory::OfferTexts", "кух:") + QStringLiteral(" <b>"));
    row("Type_SanuzelStr", QStringLiteral("<font color=\"#2554C7\"><BR><b>") + QCoreApplication::translate("urbis::directory::OfferTexts", "Санузел:") + QStringLiteral(" </b>"), {});
    row("Type_BalkonSTR", QStringLiteral("<font color=\"#2554C7\"><BR><b>") + QCoreApplication::translate("urbis::directory::OfferTexts", "Балкон:") + QStringLiteral(" </b>"), {});
    row("Type_AppartmentStr", QStringLiteral("<font color=\"#2554C7\"><BR><b>") + QCoreApplication::translate("urbis::directory::OfferTexts", "Планировка:") + QStringLiteral(" </b>"), {});
    data::TTableView& agent = dm[QStringLiteral("NedvigimostFirm")];
    // The agency view may be empty or stand on another firm, so its row is used only when its ID
    // equals the offer's Rieltor. Without this check the card could show another agency's name and
    // phone. When it fails, the link becomes "#R_0" with an empty name.
    const bool agentThere = !agent.IsEmpty() && agent.Int(QStringLiteral("ID")) == offer.Int(QStringLiteral("Rieltor"));
    const QString agentStreet = agentThere ? text(agent, "StreetStr") : QString();
    const QString agentHouse = agentThere ? text(agent, "HOUSE") : QString();
    html += QStringLiteral("<BR><BR><font color=\"#348017\"><B>") + QCoreApplication::translate("urbis::directory::OfferTexts", "Агентство:") + QStringLiteral(" <A href=\"#R_%1\"><font color=\"#2554C7\">")
                .arg(agentThere ? agent.Int(QStringLiteral("ID")) : 0) +
            (agentThere ? esc(agent, "Name") : QString()) + QStringLiteral("</font></b></A></font><BR>");
    html += QStringLiteral("<font color=\"#348017\">&nbsp;&nbsp;&nbsp;<IMG src=\"home\">&nbsp;<A href=\"") +
            HtmlEscape(QStringLiteral("#A_:") + LinkPart(agentStreet) + QLatin1Char(':') + LinkPart(agentHouse)) +
            QStringLiteral("\"><b><font color=\"#3BB9FF\">") + HtmlEscape(agentStreet) + QStringLiteral(", ") + HtmlEscape(agentHouse) +
            QStringLiteral("</font></b></A></font><BR>");
    if (agentThere) {
        if (const QString phone = text(agent, "PHONE"); !phone.isEmpty())
            html += QStringLiteral("&nbsp;&nbsp;&nbsp;<IMG src=\"PHONE\"><font size=\"10\" color=\"#236B83\">&nbsp;") + HtmlEscape(phone) +
                    QStringLiteral("</font><BR>");
        if (const QString www = text(agent, "WWW"); !www.isEmpty())
            html += QStringLiteral("&nbsp;&nbsp;&nbsp;<IMG src=\"WEB\"> <A href=\"") + HtmlEscape(WebLinkTarget(www)) +
                    QStringLiteral("\"><font color=\"#2B65EC\">") + HtmlEscape(www) + QStringLiteral("</font></A>");
        if (const QString mail = text(agent, "EMAIL"); !mail.isEmpty())
            html += QStringLiteral("<BR>&nbsp;&nbsp;&nbsp;<IMG src=\"MAIL\"> <A href=\"") +
                    HtmlEscape(MailtoTarget(mail)) + QStringLiteral("\"><font color=\"#2B65EC\">") +
                    HtmlEscape(mail) + QStringLiteral("</font></A>");
        // Only the presence of the article is checked here. The link carries the offer's Rieltor,
        // which agentThere has shown to be the same firm.
        if (!agent.IsNull(QStringLiteral("Statja")))
            html += (QStringLiteral("<BR><A href=\"#S_%1\"><font color=\"#800517\"><B>") + QCoreApplication::translate("urbis::directory::OfferTexts", "Рекламная статья агенства") + QStringLiteral("</b></font></A>"))
                        .arg(offer.Int(QStringLiteral("Rieltor")));
    }
    // This is the contact person stored in the offer itself, so it appears even when the agency
    // was not found. The person's phone is shown only together with a name.
    if (const QString name = text(offer, "Agent"); !name.isEmpty()) {
        html += QStringLiteral("<BR><BR><font color=\"#348017\">") + QCoreApplication::translate("urbis::directory::OfferTexts", "Агент:") + QStringLiteral(" <b>") + HtmlEscape(name) + QStringLiteral("</font>");
        if (const QString phone = text(offer, "Phone"); !phone.isEmpty())
            html += QStringLiteral(" <IMG src=\"PHONE\"><font size=\"10\" color=\"#236B83\"> ") + HtmlEscape(phone) + QStringLiteral("</font>");
        html += QStringLiteral("</b></p>");
    }
    return html;
}

// Reads a table's codes and names in rowid order. The optional first entry has code 0, which
// EstateCondition treats as no condition. If the query fails, that entry is all the list holds.
std::vector<TChoice> ValueChoices(data::TDM& dm, const QString& table, bool withAll) {
    std::vector<TChoice> choices;
    if (withAll) choices.push_back({AllText(), 0});
    QSqlQuery q(MainSql(dm));
    // The table name comes from the program, never from input.
    if (q.exec(QStringLiteral("SELECT \"ID\", \"Name\" FROM \"%1\" ORDER BY rowid").arg(table)))
        while (q.next()) choices.push_back({q.value(1).toString().trimmed(), q.value(0).toInt()});
    return choices;
}

std::vector<TChoice> DistrictChoices(data::TDM& dm) { return ValueChoices(dm, QStringLiteral("Rajon"), true); }

// District 0, the code of the "all" entry, lists the streets of every district.
std::vector<TChoice> StreetChoices(data::TDM& dm, int32_t district) {
    std::vector<TChoice> choices{{AllText(), 0}};
    QSqlQuery q(MainSql(dm));
    q.prepare(district > 0 ? QStringLiteral("SELECT \"ID\", \"NAME\" FROM \"Street\" WHERE \"Rajon_ID\" = ? ORDER BY rowid")
                           : QStringLiteral("SELECT \"ID\", \"NAME\" FROM \"Street\" ORDER BY rowid"));
    // Bound under the same test that chose the query, since only the district query has a
    // placeholder.
    if (district > 0) q.addBindValue(district);
    if (q.exec())
        while (q.next()) choices.push_back({q.value(1).toString().trimmed(), q.value(0).toInt()});
    return choices;
}

// Returns a position in the list, not a code. Empty text or the full wording of the first entry
// gives 0; otherwise the first later entry containing the text wins, and -1 means none does. With
// "Все", "Садовая", "Новосадовая", typing "садовая" gives 1 and "нов" gives 2. Empty text gives 0
// even for an empty list, so check the size before using it.
int TypedChoice(const std::vector<TChoice>& choices, const QString& typed) {
    const QString t = typed.trimmed().toUpper();
    if (t.isEmpty() || (!choices.empty() && choices[0].Text.toUpper() == t)) return 0;
    // Starts after the first entry, so that "вс" looks for a street or district and does not stop
    // at "Все".
    for (size_t i = 1; i < choices.size(); ++i)
        if (choices[i].Text.toUpper().contains(t)) return static_cast<int>(i);
    return -1;
}

}  // namespace urbis::directory

#include "map/model/categories.h"

namespace urbis::directory {

// Keeps the order of the offers, one address for each, so position i in both lists is the same
// offer. Street and house are cut to 40 and 15 characters and put in capitals.
std::vector<TMarkerAddress> OfferMarkerAddresses(const std::vector<TOfferSummary>& offers) {
    std::vector<TMarkerAddress> addresses;
    addresses.reserve(offers.size());
    for (const auto& o : offers) addresses.push_back({o.Street.left(40).toUpper(), o.House.left(15).toUpper()});
    return addresses;
}

// Replaces the estate markers on the map. The old ones go first in every case, so passing place as
// false, or having more addresses than EstateMarkersAllowed accepts, leaves none and returns an
// empty list.
std::vector<int32_t> RenewEstateMarkers(TDataMap& map, std::vector<TMarkerAddress>& addresses, int32_t firstIndex, bool place) {
    RemoveAddressMarkers(map, category::kRealEstate, firstIndex);
    // Forgets the buildings matched earlier, so no address still points to one when the function
    // returns without placing markers.
    for (auto& a : addresses) a.BuildingIndex = -1;
    if (!place || !EstateMarkersAllowed(static_cast<int>(addresses.size()))) return {};
    return PlaceAddressMarkers(map, addresses, {category::kRealEstate, "2", true});
}

}  // namespace urbis::directory
