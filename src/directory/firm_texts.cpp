/*
 * Turns the directory's tables into the HTML of the firm list and the firms' cards, and reads what
 * the list needs in bulk. Rows start in ReadFirmSummaries, which joins the list's view with
 * adverts, comments and the user's colours; SetOpenStates then adds the hours from the addresses
 * ReadFirmAddresses returns, and the row functions only format the result. Cards take another
 * path: FirmCard moves the shared MainTable view to a firm, and the part builders read whatever
 * the advert, goods, comment and address views then hold. Those views are shared cursors, so a
 * builder rewinds a view before reading it and may leave it on another row.
 */
#include "directory/firm_texts.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlQuery>
#include <QTime>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "data/data_module.h"
#include "directory/html_text.h"
#include "directory/open_hours.h"

namespace urbis::directory {

namespace {

// Non-breaking spaces, because HTML collapses plain ones; they set the two links under an address
// in from the margin.
const QString kIndent = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");

// The first advert row of every firm that has one (lowest in the Link
// index's order), as far as a row of the list needs it.
struct TFirstAdvert {
    // The advert's own ID, not the firm's: a row names its banner picture by it.
    int32_t ID = 0;
    bool HasBanner = false;
    bool HasArticle = false;
};

// Whether a list of `count` firms is a small part of the city: its firms'
// rows are then looked up through the tables' Link index. A lookup costs
// about twice a row of one pass over a whole table, so a list of half the
// city or more reads the tables in one pass.
bool FewOfTheCity(data::TDatabase& db, size_t count) {
    // The highest row ID stands in for the number of firms, which spares counting them; gaps left
    // by deleted rows only make it larger. With 10000 as the highest, 4999 firms are looked up
    // (9998 < 10000) and 5000 are read in one pass. An empty table gives null, read as 0, and so
    // one pass.
    QSqlQuery q(db.Sql());
    q.setForwardOnly(true);
    // A failure here is not an error for the caller: false picks the whole-table pass, which
    // serves a list of any size.
    if (!q.exec(QStringLiteral("SELECT max(rowid) FROM \"Main\"")) || !q.next()) return false;
    return static_cast<qint64>(count) * 2 < q.value(0).toLongLong();
}

// Reads the rows of the given firms with `select` (a SELECT ... FROM without
// WHERE or ORDER BY; `link` its firm column, `rowid` its row ID) and hands
// each row to `row`. A short list looks its firms up in bounded chunks, in
// firm order and then row order; a list of much of the city reads the whole
// table in row order (see FewOfTheCity), so rows of other firms come too.
// False when a query fails.
template <class Row>
bool ForListedFirms(data::TDatabase& db, const QString& select, const QString& link, const QString& rowid,
                    std::vector<int32_t> ids, Row&& row) {
    // The list is this function's own copy, so it can be reordered. Sorting makes the chunks
    // follow one another in firm order, and dropping duplicates keeps an ID from landing in two
    // chunks, which would hand its rows over twice.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QSqlQuery q(db.Sql());
    q.setForwardOnly(true);
    if (!FewOfTheCity(db, ids.size())) {
        // Both ways give one firm's rows in rising row order, and callers rely on that to find a
        // firm's first row. Only the order between firms differs.
        if (!q.exec(select + QStringLiteral(" ORDER BY ") + rowid)) return false;
        while (q.next()) row(q);
        return true;
    }
    // SQLite limits the parameters of one statement, so a long list cannot go into a single IN.
    constexpr size_t kChunk = 500;
    qsizetype prepared = -1;  // the chunk size the query is prepared for
    for (size_t from = 0; from < ids.size(); from += kChunk) {
        const size_t to = std::min(ids.size(), from + kChunk);
        const auto size = static_cast<qsizetype>(to - from);
        // The statement is prepared again only when the number of marks changes. For 1200 firms
        // the chunks are 500, 500 and 200, so it is prepared twice and run three times; the
        // initial -1 matches no size and forces the first preparation.
        if (size != prepared) {
            // A chunk is never empty, so the first mark needs no test; a size of 3 gives "?,?,?".
            QString marks = QStringLiteral("?");
            marks.reserve(2 * size);
            for (qsizetype i = 1; i < size; ++i) marks += QStringLiteral(",?");
            if (!q.prepare(select + QStringLiteral(" WHERE ") + link + QStringLiteral(" IN (") + marks +
                           QStringLiteral(") ORDER BY ") + link + QStringLiteral(", ") + rowid))
                return false;
            prepared = size;
        }
        // Positions count from the start of the chunk, not of the list: in the second chunk,
        // ids[500] goes to parameter 0 again.
        for (size_t i = from; i < to; ++i) q.bindValue(static_cast<int>(i - from), ids[i]);
        // Rows of earlier chunks have already been handed over when a later one fails, so a caller
        // must discard what it gathered on false.
        if (!q.exec()) return false;
        while (q.next()) row(q);
    }
    return true;
}

// The first advert (the lowest row) of each of the firms that has one, and
// maybe of other firms.
std::unordered_map<int32_t, TFirstAdvert> FirstAdverts(data::TDM& dm, const std::vector<int32_t>& firmIds) {
    std::unordered_map<int32_t, TFirstAdvert> adverts;
    data::TDatabase* db = dm.Database(data::TDatabaseId::Main);
    if (!db || firmIds.empty()) return adverts;
    // Lengths only: a banner picture is read when the list shows it, not to
    // learn that it is there.
    const bool read = ForListedFirms(
        *db, QStringLiteral("SELECT \"Link\", \"ID\", length(\"Banner\"), length(\"Statja\") FROM \"Reklama\""),
        QStringLiteral("\"Link\""), QStringLiteral("rowid"), firmIds, [&](const QSqlQuery& q) {
            // The first row seen for a firm stays and later ones are ignored; as rows come in
            // rising order, that is the lowest. The length of a null column is null, which reads
            // as 0 and so as no banner or no article.
            adverts.try_emplace(q.value(0).toInt(),
                                TFirstAdvert{q.value(1).toInt(), q.value(2).toLongLong() > 0, q.value(3).toLongLong() > 0});
        });
    // A partly filled map would show banners for some firms and not for others, so a failed read
    // counts as no adverts at all.
    if (!read) adverts.clear();
    return adverts;
}

// Reads the whole comment table without regard to the list. A missing user database or a failed
// query gives an empty set, so the list still appears, without comment marks.
std::unordered_set<int32_t> FirmsWithComments(data::TDM& dm) {
    std::unordered_set<int32_t> firms;
    data::TDatabase* db = dm.Database(data::TDatabaseId::User);
    if (!db) return firms;
    QSqlQuery q(db->Sql());
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT \"Link\" FROM \"Remarks\"")))
        while (q.next()) firms.insert(q.value(0).toInt());
    return firms;
}

// A time of day without its seconds.
QString ClockText(const QVariant& value) {
    // A value that Qt cannot read as a time falls through to plain text, which loses its last
    // three characters, the place of ":00" in a time with seconds. Text of three characters or
    // fewer is returned whole.
    if (value.canConvert<QTime>() && value.toTime().isValid()) return value.toTime().toString(QStringLiteral("hh:mm"));
    const QString text = value.toString();
    return text.size() > 3 ? text.chopped(3) : text;
}

}  // namespace

// Drops the lines of an advert that only repeat a category, in any letter case: the bare name, or
// the name directly followed by a colon and whatever comes after. For the category "Аптеки", the
// lines "аптеки" and "Аптеки: круглосуточно" go, while "Аптеки города" stays. The names must not
// be empty, as an empty one would match blank lines.
QString WithoutCategoryWords(const QString& memo, const QStringList& categoryNames) {
    const QStringList lines = memo.split(QLatin1Char('\n'));
    QStringList kept;
    for (const QString& line : lines) {
        // Splitting at the line feed leaves a carriage return at the end of Windows lines; without
        // trimming, a bare name would not match there. The line that is kept is the untrimmed one.
        const QString bare = line.trimmed();
        const bool categoryWords = std::any_of(categoryNames.begin(), categoryNames.end(), [&](const QString& name) {
            return bare.compare(name, Qt::CaseInsensitive) == 0 ||
                   (bare.startsWith(name, Qt::CaseInsensitive) && bare.mid(name.size()).startsWith(QLatin1Char(':')));
        });
        if (!categoryWords) kept << line;
    }
    return kept.size() == lines.size() ? memo : kept.join(QLatin1Char('\n'));
}

namespace {

// Builds a target such as "#A_town:street:house". The letter in front tells the kinds of address
// link apart; the result is not yet escaped for HTML, so callers do that when they put it into an
// attribute.
QString AddressLink(const QString& code, const QString& town, const QString& street, const QString& house) {
    return QStringLiteral("#") + code + QLatin1Char('_') + LinkPart(town) + QLatin1Char(':') + LinkPart(street) +
           QLatin1Char(':') + LinkPart(house);
}

// The names of the categories of the firm the goods view is on.
QStringList FirmCategoryNames(data::TDM& dm) {
    QStringList names;
    data::TTableView& goods = dm[QStringLiteral("TovarTable")];
    for (goods.First(); !goods.Eof(); goods.Next()) names << goods.Text(QStringLiteral("KATEGSTR")).trimmed();
    // Goods rows without a category name would otherwise make WithoutCategoryWords remove the
    // blank lines of the memo.
    names.removeAll(QString());
    return names;
}

// The opening part of a card: the first advert's memo, the user's comment and the link to the
// article. It is empty when the firm has none of them, and the card then leaves the part out.
QString FirstPart(data::TDM& dm) {
    QString text;
    data::TTableView& adverts = dm[QStringLiteral("ReklamaTable")];
    adverts.First();
    const bool hasAdvert = !adverts.IsEmpty();
    if (hasAdvert) {
        // The category words go because the next part of the card lists the categories as links.
        // This walks the goods view only, so the advert view stays on its first row for the
        // article test below.
        QString memo = WithoutCategoryWords(adverts.Text(QStringLiteral("Memo")), FirmCategoryNames(dm));
        // The stored memo ends with a line break; only that is dropped.
        if (memo.endsWith(QLatin1String("\r\n"))) memo.chop(2);
        else if (memo.endsWith(QLatin1Char('\n'))) memo.chop(1);
        // A memo made up of category words alone, such as "Аптеки" with its line break, is empty
        // by now and must not leave a bare break in the card.
        if (!memo.isEmpty()) text += HtmlEscape(memo) + QStringLiteral("<BR>");
    }
    data::TTableView& remarks = dm[QStringLiteral("RemarksTable")];
    remarks.First();
    if (!remarks.IsEmpty())
        text += QStringLiteral("<IMG src=\"comment\">") + HtmlEscape(remarks.Text(QStringLiteral("Text"))) + QStringLiteral("<br>");
    if (hasAdvert && !adverts.Bytes(QStringLiteral("Statja")).isEmpty())
        text += QStringLiteral("<A href=\"#S_") + QString::number(dm[QStringLiteral("MainTable")].Int(QStringLiteral("ID"))) +
                QStringLiteral("\"><font color=\"#C25A7C\"><B>") + QCoreApplication::translate("urbis::directory::FirmTexts", "Показать статью") +
                QStringLiteral("</b></A>");
    return text;
}

// Links to the firm's categories under one heading, or nothing at all when no link remains. Rows
// marked Child are not listed here, though their names still count when the memo is stripped of
// category words.
QString CategoriesPart(data::TDM& dm) {
    data::TTableView& goods = dm[QStringLiteral("TovarTable")];
    QStringList links;
    for (goods.First(); !goods.Eof(); goods.Next()) {
        if (goods.Bool(QStringLiteral("Child"))) continue;
        links << QStringLiteral("<A href=\"#K_") + QString::number(goods.Int(QStringLiteral("KATEG"))) +
                     QStringLiteral("\"><font color=\"#41627E\" face=\"Arial\" size=\"1\">") +
                     HtmlEscape(goods.Text(QStringLiteral("KATEGSTR"))) + QStringLiteral("</font></A>");
    }
    if (links.isEmpty()) return {};
    return QStringLiteral("<font color=\"#348017\">") + QCoreApplication::translate("urbis::directory::FirmTexts", "Сферы деятельности организации:") +
           QStringLiteral("</font><BR>") +
           links.join(QStringLiteral("<b>,</b> "));
}

// One address as a block of HTML, read from the view's current row without moving it. Each piece
// depends on its own fields, except the closing line about being open now, which is added in every
// case.
QString AddressPart(data::TTableView& a) {
    QString text;
    const QString department = a.Text(QStringLiteral("OTDEL")).trimmed();
    if (!department.isEmpty())
        text += QStringLiteral("<B><font color=\"#2554C7\">") + HtmlEscape(department) + QStringLiteral("</font></B><BR>");
    const QString town = a.Text(QStringLiteral("TownStr"));
    const QString street = a.Text(QStringLiteral("StreetStr"));
    const QString house = a.Text(QStringLiteral("House"));
    const QString office = a.Text(QStringLiteral("Office")).trimmed();
    // A town alone does not count as a place: without a street, house or office there is no
    // address line and neither of the two links.
    const bool located = !(office + street + house).trimmed().isEmpty();
    if (located)
        text += QStringLiteral("<IMG src=\"home\"> <A href=\"") + HtmlEscape(AddressLink(QStringLiteral("A"), town, street, house)) +
                QStringLiteral("\"><font color = \"#3BB9FF\"><b>") + HtmlEscape(street) + QStringLiteral(", ") +
                HtmlEscape(house) + QStringLiteral("</a></B></font>");
    if (!office.isEmpty())
        text += QStringLiteral("<font color = \"#3BB9FF\"><b>, ") + HtmlEscape(office) + QStringLiteral("</b></font>");
    // Both links carry the same town, street and house and differ only in the letter: A shows the
    // address on the map, N looks for the nearest stop.
    if (located) {
        text += QStringLiteral("<BR>") + kIndent + QStringLiteral("<A href=\"") +
                HtmlEscape(AddressLink(QStringLiteral("A"), town, street, house)) +
                QStringLiteral("\"><font color = \"#C25A7C\"><b>") + QCoreApplication::translate("urbis::directory::FirmTexts", "Показать на карте") +
                QStringLiteral("</a></B></font><BR>");
        text += kIndent + QStringLiteral("<A href=\"") + HtmlEscape(AddressLink(QStringLiteral("N"), town, street, house)) +
                QStringLiteral("\"><font color = \"#C25A7C\"><b>") + QCoreApplication::translate("urbis::directory::FirmTexts", "Ближайшая остановка") +
                QStringLiteral("</a></B></font><BR>");
    }
    const QString phone = a.Text(QStringLiteral("Phone"));
    if (!phone.isEmpty())
        text += QStringLiteral("<IMG src=\"PHONE\"><font size=\"10\" color=\"#236B83\">") + HtmlEscape(phone) +
                QStringLiteral("</font><BR>");
    const QString fax = a.Text(QStringLiteral("FAX"));
    if (!fax.trimmed().isEmpty())
        text += QStringLiteral("<IMG src=\"FAX\"><font size=\"10\" color=\"#236B83\">") + HtmlEscape(fax) +
                QStringLiteral("</font><BR>");
    // The start of work alone decides whether the hours appear, and the break is nested inside, so
    // a break stored without working hours is not printed.
    if (!a.IsNull(QStringLiteral("StartWorkTime"))) {
        text += QStringLiteral("<font color=\"#348017\"> ") + QCoreApplication::translate("urbis::directory::FirmTexts", "Время работы:") +
                QStringLiteral(" </font><font color=\"#04801F\">") +
                ClockText(a.Value(QStringLiteral("StartWorkTime"))) + QLatin1Char('-') +
                ClockText(a.Value(QStringLiteral("EndWorkTime"))) + QStringLiteral("</font><BR>");
        if (!a.IsNull(QStringLiteral("StartPereryv")))
            text += QStringLiteral("<font color=\"#348017\"> ") + QCoreApplication::translate("urbis::directory::FirmTexts", "Перерыв:") + QLatin1Char(' ') +
                    ClockText(a.Value(QStringLiteral("StartPereryv"))) +
                    QLatin1Char('-') + ClockText(a.Value(QStringLiteral("EndPereryv"))) + QStringLiteral("</font><BR>");
    }
    // Only marked for translation here and translated on use, because the array is static and
    // would otherwise keep the language of the first call. Monday is at index 0.
    static const char* const kDays[] = {
        QT_TRANSLATE_NOOP("urbis::directory::FirmTexts", "Пн"), QT_TRANSLATE_NOOP("urbis::directory::FirmTexts", "Вт"),
        QT_TRANSLATE_NOOP("urbis::directory::FirmTexts", "Ср"), QT_TRANSLATE_NOOP("urbis::directory::FirmTexts", "Чт"),
        QT_TRANSLATE_NOOP("urbis::directory::FirmTexts", "Пт"), QT_TRANSLATE_NOOP("urbis::directory::FirmTexts", "Сб"),
        QT_TRANSLATE_NOOP("urbis::directory::FirmTexts", "Вс")};
    QStringList off;
    for (int day = 1; day <= 7; ++day) {
        const QString field = QString::number(day);
        // A null day is unknown and is not reported as a day off; only a stored false is. If
        // column 6 is null and column 7 is false, the line names "Вс" alone.
        if (!a.IsNull(field) && !a.Bool(field)) off << QCoreApplication::translate("urbis::directory::FirmTexts", kDays[day - 1]);
    }
    if (!off.isEmpty())
        text += QStringLiteral("<font color=\"#348017\"> ") + QCoreApplication::translate("urbis::directory::FirmTexts", "Выходн.дни:") + QLatin1Char(' ') +
                off.join(QStringLiteral(", ")) + QStringLiteral("</font><BR>");
    // Open or not at this moment of the city's time.
    std::array<QVariant, 7> days;
    // Column "1" goes to index 0, the same Monday-first layout ReadFirmAddresses passes on, so the
    // card and the row judge the hours from the same data.
    for (int day = 1; day <= 7; ++day) days[static_cast<size_t>(day - 1)] = a.Value(QString::number(day));
    const TWorkHours hours = ReadWorkHours(a.Value(QStringLiteral("StartWorkTime")), a.Value(QStringLiteral("EndWorkTime")),
                                           a.Value(QStringLiteral("StartPereryv")), a.Value(QStringLiteral("EndPereryv")), days);
    // The clock is read once, so that the state and the weekday its text is worded for cannot fall
    // on different sides of midnight.
    const QDateTime now = CityClock();
    const TOpenState state = OpenStateAt(hours, now);
    const bool open = state.Kind == TOpenKind::Open || state.Kind == TOpenKind::RoundTheClock;
    // Green for open, red for closed, grey for any other state. A card shows the line even when
    // the hours are unknown, whereas OpenLine leaves it out of a row. The colour is filled in
    // before the piece joins the text, so a percent sign in the firm's data is not taken for a
    // placeholder.
    text += QStringLiteral("<font color=\"%1\"> <b>").arg(open ? QStringLiteral("#228B22") : state.Kind == TOpenKind::Closed ? QStringLiteral("#B22222") : QStringLiteral("#808080")) +
            OpenStateText(state, now.date().dayOfWeek()) + QStringLiteral("</b></font><BR>");
    return text;
}

// The closing part of a card: site, mail and the link for reporting an error. That link is always
// there, so this part is never empty.
QString LastPart(data::TTableView& firm) {
    QString text;
    const QString www = firm.Text(QStringLiteral("WWW"));
    const QString email = firm.Text(QStringLiteral("Email"));
    if (!www.isEmpty())
        text += QStringLiteral("<IMG src=\"WEB\"> <A href=\"") + HtmlEscape(WebLinkTarget(www)) +
                QStringLiteral("\"><font color=\"#2B65EC\">") + HtmlEscape(www) + QStringLiteral("</font></A><BR>");
    if (!email.isEmpty())
        text += QStringLiteral("<IMG src=\"MAIL\"> <A href=\"") + HtmlEscape(MailtoTarget(email)) +
                QStringLiteral("\"><font color=\"#2B65EC\">") + HtmlEscape(email) + QStringLiteral("</font></A><BR>");
    if (!www.isEmpty() || !email.isEmpty()) text += QStringLiteral("<BR>");
    // The link carries the whole name, so the report names the firm as listed.
    text += QStringLiteral("<A href=\"#E_") + LinkPart(firm.Text(QStringLiteral("Name"))) +
            QStringLiteral("\"><font color=\"#2B65EC\">") + QCoreApplication::translate("urbis::directory::FirmTexts", "Сообщить об ошибке") +
            QStringLiteral("</font></A>");
    return text;
}

}  // namespace

// An address with its own scheme is kept as it is, and any other gets http in front, since a bare
// host name in a link would be taken as a relative path. Empty text would give a lone scheme, so
// LastPart asks only for a filled field.
QString WebLinkTarget(const QString& www) {
    const QString trimmed = www.trimmed();
    return trimmed.contains(QLatin1String("://")) ? trimmed : QStringLiteral("http://") + trimmed;
}

// Gives one entry per firm in the view's order, or none when the view is missing or not active.
// The opening state is not set here: SetOpenStates fills it in from the addresses.
std::vector<TFirmSummary> ReadFirmSummaries(data::TDM& dm, const QString& viewName) {
    std::vector<TFirmSummary> firms;
    data::TTableView* view = dm.View(viewName);
    if (!view || !view->Active()) return firms;
    std::unordered_set<int32_t> seen;
    view->ForEach({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Favorit"), QStringLiteral("FavoritColor")},
                  [&](const std::vector<QVariant>& v) {
                      TFirmSummary f;
                      f.ID = v[0].toInt();
                      // The view may hold a firm on several rows; the first one sets its place and
                      // its values. The indexes into the row follow the order of the field names
                      // passed above.
                      if (!seen.insert(f.ID).second) return;
                      f.Name = v[1].toString();
                      f.Favorite = v[2].toBool();
                      f.FavoriteColor = v[3].toInt();
                      firms.push_back(std::move(f));
                  });
    // Adverts for the listed firms only, once they are known.
    std::vector<int32_t> ids;
    ids.reserve(firms.size());
    for (const TFirmSummary& f : firms) ids.push_back(f.ID);
    const auto adverts = FirstAdverts(dm, ids);
    const auto comments = FirmsWithComments(dm);
    // The user's colours over the publisher's.
    const std::map<int32_t, int32_t> colours = dm.FirmColours();
    for (TFirmSummary& f : firms) {
        // A colour from the user also makes the firm a favourite, even when the publisher did not
        // mark it as one.
        if (const auto it = colours.find(f.ID); it != colours.end()) f.Favorite = true, f.FavoriteColor = it->second;
        if (auto it = adverts.find(f.ID); it != adverts.end()) {
            // The advert ID is passed on only with a banner, because the row functions take a
            // nonzero ID to mean there is a picture to show. Both flags describe the first advert
            // alone: an article in a firm's second advert does not count.
            if (it->second.HasBanner) f.BannerAdvertID = it->second.ID;
            f.HasArticle = it->second.HasArticle;
        }
        f.HasComment = comments.count(f.ID) > 0;
    }
    return firms;
}

// Gives the addresses grouped by firm in the order of firmIds, each firm's own in row order. Firms
// without an address are simply absent, and a failed read gives an empty list, just as an empty
// request does.
std::vector<TFirmAddressRef> ReadFirmAddresses(data::TDM& dm, const std::vector<int32_t>& firmIds) {
    std::vector<TFirmAddressRef> refs;
    data::TDatabase* db = dm.Database(data::TDatabaseId::Main);
    if (!db || firmIds.empty()) return refs;
    const std::unordered_set<int32_t> listed(firmIds.begin(), firmIds.end());
    // Towns and streets repeat from address to address: each name is upper-cased once.
    QHash<QString, QString> upper;
    // The cache holds whole names and the cut is made on the way out, because towns and streets
    // share it but are cut to different lengths.
    auto upperLeft = [&upper](const QString& text, qsizetype length) {
        if (text.isEmpty()) return text.toUpper().left(length);  // a missing name stays missing
        auto it = upper.constFind(text);
        if (it == upper.constEnd()) it = upper.insert(text, text.toUpper());
        return it->left(length);
    };
    std::vector<TFirmAddressRef> found;
    // The left joins keep an address whose town or street has no matching row; its name then comes
    // back empty.
    const bool read = ForListedFirms(
        *db,
        QStringLiteral("SELECT a.\"Link\", t.\"NAME\", s.\"NAME\", a.\"House\", a.\"StartWorkTime\", a.\"EndWorkTime\", "
                       "a.\"StartPereryv\", a.\"EndPereryv\", a.\"1\", a.\"2\", a.\"3\", a.\"4\", a.\"5\", a.\"6\", a.\"7\" FROM \"Address\" a "
                       "LEFT JOIN \"Town\" t ON t.\"ID\"=a.\"Town\" LEFT JOIN \"Street\" s ON s.\"ID\"=a.\"Street\""),
        QStringLiteral("a.\"Link\""), QStringLiteral("a.rowid"), firmIds, [&](const QSqlQuery& q) {
            const int32_t firm = q.value(0).toInt();
            // The whole-table pass also brings firms outside the list.
            if (!listed.count(firm)) return;
            TFirmAddressRef ref;
            ref.FirmID = firm;
            ref.Town = upperLeft(q.value(1).toString(), 30);
            ref.Street = upperLeft(q.value(2).toString(), 40);
            ref.House = q.value(3).toString().toUpper().left(15);
            std::array<QVariant, 7> days;
            // Columns 0 to 3 are firm, town, street and house, 4 to 7 the hours and the break, and
            // 8 to 14 the days from Monday. A column added to the SELECT before these shifts the
            // numbers.
            for (int d = 0; d < 7; ++d) days[static_cast<size_t>(d)] = q.value(8 + d);
            ref.Hours = ReadWorkHours(q.value(4), q.value(5), q.value(6), q.value(7), days);
            found.push_back(std::move(ref));
        });
    if (!read) return refs;
    // By firm, each firm's addresses in their own (row) order; the list's order is taken below.
    auto byFirm = [](const TFirmAddressRef& a, const TFirmAddressRef& b) { return a.FirmID < b.FirmID; };
    // Chunked lookups already arrive by firm, while the whole-table pass comes in row order and
    // may need sorting. The sort must be stable to keep each firm's addresses in row order.
    if (!std::is_sorted(found.begin(), found.end(), byFirm)) std::stable_sort(found.begin(), found.end(), byFirm);
    refs.reserve(found.size());
    std::unordered_set<int32_t> done;
    for (int32_t id : firmIds) {
        // The addresses are moved out of the found list, so a repeated ID would fetch emptied
        // entries. With firmIds 7, 3, 7 and found rows of firms 3, 3, 7, the result is 7, 3, 3.
        if (!done.insert(id).second) continue;
        TFirmAddressRef key;
        key.FirmID = id;
        const auto [from, to] = std::equal_range(found.begin(), found.end(), key, byFirm);
        refs.insert(refs.end(), std::make_move_iterator(from), std::make_move_iterator(to));
    }
    return refs;
}

// Sets each firm's state at one common moment, so the rows of a list agree with one another. The
// states of a firm's several addresses are merged pairwise by Soonest, and a firm without
// addresses gets a default state rather than keeping an earlier one.
void SetOpenStates(std::vector<TFirmSummary>& firms, const std::vector<TFirmAddressRef>& addresses, const QDateTime& now) {
    std::unordered_map<int32_t, TOpenState> states;
    for (const TFirmAddressRef& a : addresses) {
        const TOpenState state = OpenStateAt(a.Hours, now);
        auto [it, fresh] = states.try_emplace(a.FirmID, state);
        if (!fresh) it->second = Soonest(it->second, state);
    }
    for (TFirmSummary& f : firms) {
        auto it = states.find(f.ID);
        f.Open = it == states.end() ? TOpenState{} : it->second;
        f.OpenDay = now.date().dayOfWeek();
    }
}

// Keeps the IDs of firms with at least one address open at the given moment, in their original
// order. Firms without a known address drop out, and if the addresses cannot be read the result is
// empty.
std::vector<int32_t> OpenFirms(data::TDM& dm, const std::vector<int32_t>& ids, const QDateTime& now) {
    std::unordered_set<int32_t> open;
    for (const TFirmAddressRef& a : ReadFirmAddresses(dm, ids)) {
        const TOpenKind kind = OpenStateAt(a.Hours, now).Kind;
        if (kind == TOpenKind::Open || kind == TOpenKind::RoundTheClock) open.insert(a.FirmID);
    }
    std::vector<int32_t> kept;
    for (int32_t id : ids)
        if (open.count(id)) kept.push_back(id);
    return kept;
}

namespace {

// The row's line about the hours: nothing when they are not known.
QString OpenLine(const TFirmSummary& firm) {
    // The state is also unset until SetOpenStates has run, so a row built before that simply has
    // no line about hours.
    if (!firm.Open || firm.Open->Kind == TOpenKind::Unknown) return {};
    const bool open = firm.Open->Kind != TOpenKind::Closed;
    return QStringLiteral("<BR><font color=\"%1\" size=\"1\">").arg(open ? QStringLiteral("#228B22") : QStringLiteral("#B22222")) +
           OpenStateText(*firm.Open, firm.OpenDay) + QStringLiteral("</font>");
}

}  // namespace

// The banner is only named here, by its advert: ID 42 gives the source "#42", and the picture is
// fetched when the list draws it.
QString FirmRowHtml(const TFirmSummary& firm) {
    QString text;
    if (firm.BannerAdvertID)
        text += QStringLiteral("<IMG width=\"100%\" src=\"#") + QString::number(firm.BannerAdvertID) + QStringLiteral("\"><BR>");
    if (firm.HasComment) text += QStringLiteral("<IMG src=\"comment\">");
    if (firm.HasArticle) text += QStringLiteral("<IMG src=\"page\">");
    return text + QStringLiteral("<font color=\"#254117\"> <b>") + HtmlEscape(firm.Name) + QStringLiteral("</b></font  >") +
           OpenLine(firm);
}

// The shorter row of the first-show list: banner and name, without the comment and article marks
// or the hours.
QString FirstShowRowHtml(const TFirmSummary& firm) {
    QString text;
    if (firm.BannerAdvertID)
        text += QStringLiteral("<IMG width=\"100%\" src=\"#") + QString::number(firm.BannerAdvertID) + QStringLiteral("\">");
    return text + QStringLiteral("<font color=\"#254117\"> <b>") + HtmlEscape(firm.Name) + QStringLiteral("</b></font  >");
}

// The row that leads from the first-show list to all firms; category 5 gives the target "#More_5".
QString MoreRowHtml(int32_t category) {
    return QStringLiteral("<p align=\"Center\"><A href=\"#More_") + QString::number(category) +
           QStringLiteral("\"><img src=\"Further\"></a></p>");
}

// Builds the card of the firm MainTable is on, so the caller must have placed that view first.
// Blank parts are left out, each address becomes a part of its own, and an empty list means there
// is no firm.
QStringList FirmCardParts(data::TDM& dm) {
    data::TTableView& firm = dm[QStringLiteral("MainTable")];
    QStringList parts;
    if (firm.IsEmpty()) return parts;
    for (const QString& part : {FirstPart(dm), CategoriesPart(dm)})
        if (!part.trimmed().isEmpty()) parts << part;
    data::TTableView& addresses = dm[QStringLiteral("AddressTable")];
    for (addresses.First(); !addresses.Eof(); addresses.Next()) {
        const QString part = AddressPart(addresses);
        if (!part.trimmed().isEmpty()) parts << part;
    }
    parts << LastPart(firm);
    return parts;
}

// Leaves MainTable on the firm it found, and does not put the view back where it was. An ID that
// the view does not hold gives an empty list.
QStringList FirmCard(data::TDM& dm, int32_t firmId) {
    data::TTableView& firm = dm[QStringLiteral("MainTable")];
    if (!firm.Locate(QStringLiteral("ID"), firmId)) return {};
    return FirmCardParts(dm);
}

}  // namespace urbis::directory
