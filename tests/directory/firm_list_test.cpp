// The firm list panel over a small directory and a small map: rows, cards in
// place, links, markers, history, favourites, comments, copying.
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMimeData>
#include <QSqlQuery>
#include <QUrl>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "directory/address_markers.h"
#include "directory/card_print.h"
#include "directory/firm_list.h"
#include "directory/html_text.h"
#include "directory/share_texts.h"
#include "data/geo_reference.h"
#include "directory_fixture.h"
#include "fake_host.h"
#include "map/interact/map_widget.h"
#include "map/model/categories.h"
#include "map/model/cp1251.h"

#include <map>
#include <set>

namespace urbis::directory {
namespace {

using testing::FakeHost;

// Catches what the panel hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The addresses in the order they were opened, so a test can compare the whole list and notice
    // one too many.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by its name as text. Renaming it or changing its parameter
    // still compiles, but the links no longer arrive here.
    void Open(const QUrl& url) { opened << url; }
};

// Gives each test four firms in two categories, a map of three buildings and a panel over both.
// The tests work with row numbers and IDs that follow from the rows inserted in SetUp.
class FirmList : public testing::DirectoryFolder {
protected:
    void SetUp() override {
        DirectoryFolder::SetUp();
        // Firms 1 to 3 belong to category 11 and firm 4 to category 12. Firms 1 and 3 are marked
        // for first show, firm 2 is the publisher's favourite with colour 0, and firm 3 has the
        // higher rating and two addresses. LENINA 9, the address of firm 4, gets no building on
        // the map.
        Main({"INSERT INTO Town(ID,NAME) VALUES (1,'Город')",
              "INSERT INTO Street(ID,NAME) VALUES (7,'MIRA'),(8,'LENINA')",
              "INSERT INTO Kateg(ID,Link,NAME) VALUES (10,0,'Еда'),(11,10,'Кафе'),(12,10,'Банкоматы')",
              "INSERT INTO Main(ID,Name,Raiting,Favorit,FavoritColor,FirstShow,WWW,Email) VALUES "
              "(1,'Альфа',0,0,0,1,NULL,NULL),(2,'Бета',0,1,0,0,NULL,NULL),(3,'Гамма',1,0,0,1,'www.g.kz','g@g.kz'),"
              "(4,'Банкомат Дельта',0,0,0,0,'d.kz',NULL)",
              "INSERT INTO Tovar(ID,Link,KATEG,Child) VALUES (1,1,11,0),(2,2,11,0),(3,3,11,0),(4,4,12,0)",
              "INSERT INTO Address(ID,Link,Town,Street,House,Phone) VALUES "
              "(1,1,1,7,'1','111'),(2,2,1,7,'2',NULL),(3,3,1,8,'5','333'),(4,3,1,7,'1',NULL),(5,4,1,8,'9','444')"});
        Reopen();
        host = std::make_unique<FakeHost>(*dm);
        AddBuilding(0, "MIRA", "1");
        AddBuilding(100, "MIRA", "2");
        AddBuilding(200, "LENINA", "5");
        host->karta.Map().SetAllLocked(true);
        host->karta.Map().Options.mpLocked = true;
        panel = std::make_unique<TFrameFirm>(*host, *host, *host, *host);
        // A borrowed pointer: the panel stays owned by the fixture. It lets the fake host reach
        // the panel that was itself built from the host.
        host->list = panel.get();
        panel->MapLoaded();
        panel->resize(300, 600);
        // Questions are answered yes unless a test sets its own hook, so no dialog waits for a
        // user.
        panel->OnAsk = [](const QString&) { return true; };
    }
    void TearDown() override {
        panel.reset();
        host.reset();
    }
    void AddBuilding(float x, const char* street, const char* house) {
        TDataMap& map = host->karta.Map();
        map.AppendObject();
        map.Buffer().Kind = cPolygon;
        const TMapPoint pts[] = {{x, 0}, {x + 50, 0}, {x + 50, 50}, {x, 50}};
        for (int i = 0; i < 4; ++i) map.SetPoint(i, pts[i].X, pts[i].Y);
        map.BufferAddress() = {"", street, house, "", ""};
        map.PostObject();
    }
    // Lists the given firms the way a search does: the IDs go into ResultIDs, the old condition on
    // MainTable is emptied and filtering switched on, and then the panel builds its rows. The
    // order of the IDs does not matter, since the panel sorts. Nothing is recorded in the history;
    // tests that need it call RecordHistory.
    void List(std::vector<int32_t> ids, bool firstShow = false) {
        dm->ResultIDs.Assign(std::move(ids));
        (*dm)["MainTable"].SetFilter(QString());
        (*dm)["MainTable"].SetFiltered(true);
        panel->BuildFirmList(firstShow);
    }
    // The firms in the order shown, without card rows and without rows that have no data, such as
    // the "nothing found" message.
    std::vector<int32_t> FirmRows() {
        std::vector<int32_t> ids;
        for (const auto& r : panel->SpisokFirm().Rows().Rows())
            if (r.Data && r.Data->FirmRow) ids.push_back(r.Data->ID);
        return ids;
    }
    int Markers() {
        int n = 0;
        for (const auto& rec : host->karta.Map().Objects()) n += rec.Category == category::kFirmBuilding;
        return n;
    }
    // Returns a reference into the panel's rows, so fetch the row again after anything that
    // rebuilds the list or opens a card.
    const THtmlRow& Row(int r) { return panel->SpisokFirm().Rows().Row(r); }

    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TFrameFirm> panel;
};

TEST_F(FirmList, ListsByRatingThenNameWithRowColoursAndCount) {
    // Given in reverse, so the expected order can come from the sorting alone.
    List({3, 2, 1});
    // Rating first (0 before 1), then the name.
    EXPECT_EQ(FirmRows(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Row(0).Data->Color, 0xEAEAEA);
    EXPECT_EQ(Row(1).Data->Color, 0);  // a favourite with colour 0: painted lime
    // Colour 0 does not mean black here: RowColor turns it into green for a favourite.
    EXPECT_EQ(RowColor(*Row(1).Data), QColor(Qt::green));
    EXPECT_EQ(Row(2).Data->Color, 0xEAEAEA);
    EXPECT_EQ(panel->StatusText(), QStringLiteral("Количество организаций в списке: 3"));
    EXPECT_EQ(panel->FirmCount(), 3);
    // Every address of the listed firms, for the markers.
    EXPECT_EQ(panel->MarkerAddresses().size(), 4u);
}

TEST_F(FirmList, NothingFoundAndASingleFirmWithItsCardOpen) {
    List({99});
    // The message is a row too, but it carries no data. Code that walks the rows has to test Data
    // before using it.
    ASSERT_EQ(panel->SpisokFirm().RowCount(), 1);
    EXPECT_EQ(Row(0).Html, NothingFoundText());
    EXPECT_FALSE(Row(0).Data);
    // Building the empty list switched off the filter that List had switched on.
    EXPECT_FALSE((*dm)["MainTable"].Filtered());
    // Links in an empty list do nothing.
    panel->AnchorClick(QStringLiteral("#K_11"));
    EXPECT_TRUE(host->categoryLists.empty());

    // A list of one firm opens its card by itself. The card rows carry the firm's ID but are not
    // firm rows, which is how the two are told apart.
    List({3});
    ASSERT_GT(panel->SpisokFirm().RowCount(), 1);
    EXPECT_TRUE(Row(0).Data->CardOpen);
    EXPECT_FALSE(Row(1).Data->FirmRow);
    EXPECT_EQ(Row(1).Data->ID, 3);
    EXPECT_EQ(Row(1).Data->Color, 0xFFFFFF);
}

TEST_F(FirmList, CardsOpenInPlaceAndClose) {
    List({1, 2, 3});
    panel->RowClick(1);
    // The number of rows in a card depends on its contents, so the test remembers the count and
    // does not fix it.
    const int withCard = panel->SpisokFirm().RowCount();
    ASSERT_GT(withCard, 3);
    EXPECT_EQ(FirmRows(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(Row(1).Data->CardOpen);
    // The card rows stand directly below their firm, ahead of the next one.
    EXPECT_EQ(Row(2).Data->ID, 2);
    EXPECT_FALSE(Row(2).Data->FirmRow);
    EXPECT_TRUE(Row(2).Html.contains(QStringLiteral("Сферы деятельности")));
    // A click on a card row refreshes the card, not a second one.
    panel->RowClick(2);
    EXPECT_EQ(panel->SpisokFirm().RowCount(), withCard);
    panel->RowClick(1);
    EXPECT_EQ(panel->SpisokFirm().RowCount(), 3);
    panel->OpenAllCards();
    // RowCount is read again in each round, and the test on FirmRow passes over the card rows
    // between the firms.
    for (int r = 0; r < panel->SpisokFirm().RowCount(); ++r)
        if (Row(r).Data->FirmRow) { EXPECT_TRUE(Row(r).Data->CardOpen); }
    panel->CloseAllCards();
    EXPECT_EQ(panel->SpisokFirm().RowCount(), 3);
}

TEST_F(FirmList, FirstShowListLeadsToTheWholeCategory) {
    host->current = 11;
    // Puts the firms of category 11 into the results. BuildFirmList(true) then shows those marked
    // for first show, which leaves out firm 2.
    dm->FillCategoryFirms(11);
    panel->BuildFirmList(true);
    // Two of the category's three firms are marked for first show.
    EXPECT_EQ(FirmRows(), (std::vector<int32_t>{1, 3}));
    // The link to the rest is a row after the last firm and has no data, like the "nothing found"
    // message.
    const int last = panel->SpisokFirm().RowCount() - 1;
    EXPECT_EQ(Row(last).Html, MoreRowHtml(11));
    EXPECT_FALSE(Row(last).Data);
    panel->AnchorClick(QStringLiteral("#More_11"));
    ASSERT_EQ(host->categoryLists.size(), 1u);
    // The first value is the first-show flag: this link asks for the full list with false, while a
    // "#K_" link asks with true.
    EXPECT_EQ(host->categoryLists[0], std::make_pair(false, 11));
    EXPECT_EQ(FirmRows(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(FirmList, LinksGoWhereTheySayAndNowhereElse) {
    List({1, 2, 3});
    UrlCatcher catcher;
    // Every scheme clicked below gets a handler, including the ones that must be refused. A link
    // let through by mistake is then caught here and does not start a program on the machine.
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript", "smb"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");
    // The parts are separated by colons and then percent-decoded: %20 becomes a space and %22 a
    // quote.
    panel->AnchorClick(QStringLiteral("#A_Город:MIRA%20%22A%22:1"));
    EXPECT_EQ(host->shown, QStringList{QStringLiteral("Город|MIRA \"A\"|1")});
    // The report link hands over the whole name, separators and spaces included.
    const QString name = QStringLiteral(" Кафе \"Уют\" & бар: 1 #2 ");
    // LinkPart must encode the colon, the # and the spaces at both ends, or the name would be
    // split or cut on the way back.
    panel->AnchorClick(QStringLiteral("#E_") + LinkPart(name));
    EXPECT_EQ(host->reported, QStringList{name});
    EXPECT_EQ(host->cleared, 0);
    // The ID must be the whole rest of the link. "12x" is not read as 12, and no category list is
    // asked for.
    panel->AnchorClick(QStringLiteral("#K_12x"));
    EXPECT_TRUE(host->categoryLists.empty());
    panel->AnchorClick(QStringLiteral("#K_12"));
    EXPECT_EQ(host->selected, 12);
    EXPECT_EQ(host->current, 12);
    EXPECT_TRUE(host->logos);
    ASSERT_EQ(host->categoryLists.size(), 1u);
    EXPECT_EQ(host->categoryLists[0], std::make_pair(true, 12));
    EXPECT_EQ(host->cleared, 2);
    for (const char* url : {"http://g.kz", "mailto:g@g.kz", "file:///etc/passwd", "javascript:alert(1)", "smb://h/s"})
        panel->AnchorClick(QString::fromLatin1(url));
    // Web and mail links go to the desktop; file, javascript and smb links are dropped.
    EXPECT_EQ(catcher.opened, (QList<QUrl>{QUrl("http://g.kz"), QUrl("mailto:g@g.kz")}));
    // The card's article link asks for that firm's article; a malformed one asks for nothing.
    panel->AnchorClick(QStringLiteral("#S_2x"));
    panel->AnchorClick(QStringLiteral("#S_2"));
    EXPECT_EQ(host->articles, std::vector<int32_t>{2});
    // The catcher is a local object, so the handlers are taken away before it is destroyed.
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript", "smb"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(FirmList, MarkersStandOnTheListedBuildingsAndGoAlthoughTheMapIsLocked) {
    // New objects are appended, so this count is also the index of the first marker. At the end it
    // shows that the markers were removed and not merely hidden.
    const int objects = host->karta.Map().ObjectCount();
    List({1, 3});
    panel->ShowAddressMarkers(true);
    // Firm 1 at MIRA 1, firm 3 at LENINA 5 and MIRA 1: MIRA 1 takes one marker,
    // its second address has no building left.
    EXPECT_EQ(Markers(), 2);
    EXPECT_TRUE(panel->MarkersShown());
    const TMpxMapObjectMem& marker = host->karta.Map().Object(objects);
    EXPECT_EQ(marker.Kind, cZametka);
    EXPECT_TRUE(marker.Locked);
    // Every marker in sight.
    auto inSight = [&] {
        for (int32_t m : panel->MarkerObjects()) {
            const QPointF at = host->karta.ToClient({BoundsCorners(host->karta.Map().Object(m))[0].X, BoundsCorners(host->karta.Map().Object(m))[0].Y});
            if (at.x() < 0 || at.y() < 0 || at.x() > host->karta.width() || at.y() > host->karta.height()) return false;
        }
        return !panel->MarkerObjects().empty();
    };
    EXPECT_TRUE(inSight());
    // Bringing the markers into view may zoom out as far as needed but goes no nearer than the
    // scale for found objects.
    EXPECT_LE(host->broughtTo.scale, host->findScale);
    // A new list from a category link renews them, without a flight: its
    // first-show firms 1 and 3 again.
    host->karta.View().MoveTo(400, 5000, 5000);
    ASSERT_FALSE(inSight());
    panel->AnchorClick(QStringLiteral("#K_11"));
    EXPECT_TRUE(host->flights);
    EXPECT_EQ(Markers(), 2);
    EXPECT_TRUE(inSight());
    panel->ShowAddressMarkers(false);
    EXPECT_EQ(Markers(), 0);
    EXPECT_EQ(host->karta.Map().ObjectCount(), objects);
    EXPECT_FALSE(panel->MarkersShown());
}

// Far out, markers that would cover one another are one disc with their
// count; a click on it zooms in until they stand apart.
TEST_F(FirmList, MarkersThatWouldCoverOneAnotherAreGroupedAndAClickOpensTheGroup) {
    // These firms give markers at MIRA 1 and LENINA 5, whose buildings are 200 map units apart.
    List({1, 3});
    panel->ShowAddressMarkers(true);
    ASSERT_EQ(panel->MarkerObjects().size(), 2u);
    // The number of markers in each group: {1, 1} is two markers apart, {2} is one disc for both.
    auto sizes = [&] {
        std::vector<size_t> n;
        for (const auto& g : panel->MarkerGroups()) n.push_back(g.Markers.size());
        return n;
    };
    EXPECT_EQ(sizes(), (std::vector<size_t>{1, 1})) << "apart at the scale that fits them";
    // Scale 100 is one pixel for a map unit, so at 5 the distance is 200 x 5 / 100 = 10 pixels,
    // too little for two separate pictures.
    host->karta.View().MoveTo(5, 125, 25);  // 200 map units: 10 pixels
    ASSERT_EQ(sizes(), (std::vector<size_t>{2}));
    const auto group = panel->MarkerGroups().front();
    // Five pixels outside the disc is a miss: the call returns false and the view stays as it was.
    EXPECT_FALSE(panel->OpenMarkerGroupAt(group.Centre + QPointF(group.Radius + 5, 0)));
    EXPECT_DOUBLE_EQ(host->karta.View().Scale(), 5);
    // A real press on the map.
    QTest::mouseClick(&host->karta, Qt::LeftButton, {}, group.Centre.toPoint());
    // The click at least doubles the scale from 5. Whether that is enough is told by the groups,
    // which must be two again.
    EXPECT_GE(host->karta.View().Scale(), 10);
    EXPECT_EQ(sizes(), (std::vector<size_t>{1, 1}));
    // A marker alone opens only while the map hides its picture.
    TDataMap& map = host->karta.Map();
    const QPointF alone = panel->MarkerGroups().front().Centre;
    // With the category visible the map draws the marker itself, so a click on a single one is not
    // taken here. Hidden, the same click is taken and zooms in.
    map.SetCategoryVisible(category::kFirmBuilding, true);
    EXPECT_FALSE(panel->OpenMarkerGroupAt(alone));
    map.SetCategoryVisible(category::kFirmBuilding, false);
    const double before = host->karta.View().Scale();
    EXPECT_TRUE(panel->OpenMarkerGroupAt(alone));
    EXPECT_GE(host->karta.View().Scale(), 2 * before);
    panel->ShowAddressMarkers(false);
    EXPECT_TRUE(panel->MarkerGroups().empty());
}

TEST_F(FirmList, MarkersFitTheViewNoNearerThanTheScaleForFoundObjects) {
    const TDataMap& map = host->karta.Map();
    // Buildings of 50 units at x 0 and 200: one alone is seen at the scale
    // for found objects; both fill 0.9 of a 400 × 300 view.
    const TMarkersFit one = FitMarkers(map, 400, 300, {0}, 500);
    EXPECT_FLOAT_EQ(one.X, 25);
    EXPECT_DOUBLE_EQ(one.Scale, 500);
    const TMarkersFit both = FitMarkers(map, 400, 300, {0, 2}, 500);
    EXPECT_FLOAT_EQ(both.X, 125);
    // Together they span 0 to 250, which gives 0.9 x 400 x 100 / 250 = 144. The height would allow
    // 540, so the width decides.
    EXPECT_NEAR(both.Scale, 0.9 * 400 * 100 / 250, 1e-9);
    // The limit of 100 is below the fitting scale of 144 and wins. With no objects there is
    // nothing to fit, and the limit itself is returned.
    EXPECT_DOUBLE_EQ(FitMarkers(map, 400, 300, {0, 2}, 100).Scale, 100);
    EXPECT_DOUBLE_EQ(FitMarkers(map, 400, 300, {}, 100).Scale, 100);
}

TEST(AddressMarkers, PointsNearerThanTheDistanceToAGroupsFirstJoinIt) {
    const std::vector<std::pair<float, float>> points = {{0, 0}, {10, 0}, {100, 100}, {105, 95}, {300, 0}, {20, 0}, {40, 0}};
    // Distance is measured to the first point of a group and not to its centre. From (0, 0) the
    // points at 10 and 20 are within 26 and the one at 40 is not, so it starts a group of its own.
    const std::vector<TMarkerCluster> groups = ClusterMarkers(points, 26);
    std::vector<std::vector<size_t>> members;
    for (const auto& g : groups) members.push_back(g.Members);
    // 40 is past 26 from the first of the group of 0, although 20 is near it.
    EXPECT_EQ(members, (std::vector<std::vector<size_t>>{{0, 1, 5}, {2, 3}, {4}, {6}}));
    // The group's position is the mean of its members: (0 + 10 + 20) / 3 = 10, and (100 + 95) / 2
    // = 97.5 for the second group.
    EXPECT_FLOAT_EQ(groups[0].X, 10);
    EXPECT_FLOAT_EQ(groups[1].Y, 97.5f);
    // No point is nearer than 0, so each stays alone and nothing is grouped.
    EXPECT_EQ(ClusterMarkers(points, 0).size(), points.size());
    EXPECT_TRUE(ClusterMarkers({}, 26).empty());
}

TEST_F(FirmList, HistoryGoesBackAndForthAndFavouritesHaveNone) {
    List({1});
    // The history keeps a list when this is called after building it. The test makes three
    // entries: {1}, {2, 3} and {1, 2, 3}.
    panel->RecordHistory();
    List({2, 3});
    panel->RecordHistory();
    List({1, 2, 3});
    panel->RecordHistory();
    EXPECT_TRUE(panel->CanGoBack());
    EXPECT_FALSE(panel->CanGoForward());
    panel->HistoryBack();
    EXPECT_EQ(FirmRows(), (std::vector<int32_t>{2, 3}));
    // Going back restores the directory's results as well as the rows, so commands that work from
    // ResultIDs agree with what is shown.
    EXPECT_EQ(dm->ResultIDs.Ids(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(panel->StatusText(), QStringLiteral("Количество организаций в списке: 2"));
    panel->HistoryBack();
    EXPECT_FALSE(panel->CanGoBack());
    EXPECT_TRUE(Row(0).Data->CardOpen);  // as it was shown
    panel->HistoryForward();
    EXPECT_EQ(FirmRows(), (std::vector<int32_t>{2, 3}));
    // A new list drops what lay ahead.
    List({1, 2});
    // The position is at the middle entry here, so recording {1, 2} replaces {1, 2, 3}, and
    // nothing is left ahead.
    panel->RecordHistory();
    EXPECT_FALSE(panel->CanGoForward());
    // There are entries to go back to, but the mode switches both directions off.
    panel->SetFavouritesMode(true);
    EXPECT_FALSE(panel->CanGoBack());
    EXPECT_FALSE(panel->CanGoForward());
}

// A firm's colour in the list is the user's over the publisher's, kept in
// the user's database; taking it away shows the publisher's again.
TEST_F(FirmList, FirmColoursAreTheUsersOverThePublishers) {
    // The stored number has red in its lowest byte, so 255 is QColor(255, 0, 0).
    data::testing::Sql(MainPath(), {"UPDATE Main SET Favorit=1, FavoritColor=255 WHERE ID=2"});
    List({1, 2, 3});
    // A picture of the whole column, compared again at the end. group_concat skips nulls, so
    // ifnull writes them as "-" and a null that turned into a value would show.
    const QByteArray publisher = data::testing::SqlValue(MainPath(), "SELECT group_concat(ifnull(FavoritColor, '-')) FROM Main").toByteArray();
    // Finds the firm by ID, since its row can move. A firm that is not listed gives an empty
    // result, which equals no colour.
    auto colourOf = [&](int32_t firm) -> std::optional<QColor> {
        for (const auto& r : panel->SpisokFirm().Rows().Rows())
            if (r.Data && r.Data->FirmRow && r.Data->ID == firm) return RowColor(*r.Data);
        return std::nullopt;
    };
    EXPECT_EQ(colourOf(2), QColor(255, 0, 0));
    const std::optional<QColor> plain = colourOf(1);
    QColor offered;
    // Stands for the colour dialog: it notes the colour offered as the starting one and returns
    // the user's choice.
    panel->OnPickColour = [&](QColor current) {
        offered = current;
        return QColor(10, 20, 30);
    };
    // The argument is a row, not an ID: row 1 is firm 2 in this order.
    panel->ColourFirm(1);  // the publisher's red firm
    EXPECT_EQ(offered, QColor(255, 0, 0));
    EXPECT_EQ(colourOf(2), QColor(10, 20, 30));
    panel->ColourFirm(0);
    EXPECT_EQ(colourOf(1), QColor(10, 20, 30));
    EXPECT_EQ(data::testing::SqlValue(UserPath(), "SELECT count(*) FROM FirmColours").toInt(), 2);
    // An invalid QColor means the user cancelled, and the colour kept before must stay.
    panel->OnPickColour = [](QColor) { return QColor(); };  // cancelled
    panel->ColourFirm(0);
    EXPECT_EQ(colourOf(1), QColor(10, 20, 30));
    panel->UncolourFirm(0);
    panel->UncolourFirm(1);
    EXPECT_EQ(colourOf(1), plain);
    EXPECT_EQ(colourOf(2), QColor(255, 0, 0));
    // Taking a colour away deletes the user's row, so the publisher's value shows through again.
    EXPECT_EQ(data::testing::SqlValue(UserPath(), "SELECT count(*) FROM FirmColours").toInt(), 0);
    EXPECT_EQ(data::testing::SqlValue(MainPath(), "SELECT group_concat(ifnull(FavoritColor, '-')) FROM Main").toByteArray(), publisher);
}

TEST_F(FirmList, FavouritesAndCommentsAreTheUsers) {
    List({1, 2, 3});
    const QByteArray publisher = data::testing::SqlValue(MainPath(), "SELECT group_concat(ifnull(Chosen, '-')) FROM Main").toByteArray();
    panel->AddToFavourites(0);
    // In the user's database; the publisher's file stays as it came.
    EXPECT_EQ(data::testing::SqlValue(UserPath(), "SELECT count(*) FROM Favourites WHERE ID=1").toInt(), 1);
    EXPECT_EQ(data::testing::SqlValue(MainPath(), "SELECT group_concat(ifnull(Chosen, '-')) FROM Main").toByteArray(), publisher);

    QString written = QStringLiteral("звонить <утром>");
    // The hook's contract: existing tells whether the firm has a comment already, text carries the
    // new one back, remove asks for deletion, and the result true means the user agreed.
    panel->OnEditComment = [&](QString& text, bool existing, bool& remove) {
        EXPECT_FALSE(existing);
        text = written;
        remove = false;
        return true;
    };
    panel->EditComment(2);
    EXPECT_EQ(data::testing::SqlValue(UserPath(), "SELECT Text FROM Remarks WHERE Link=3").toString(), written);
    // The card opened with the comment, escaped.
    bool shown = false;
    // One match in any row is enough, because the comment is somewhere among the card's rows. The
    // text must appear with its angle brackets escaped.
    for (const auto& r : panel->SpisokFirm().Rows().Rows())
        shown = shown || r.Html.contains(QStringLiteral("звонить &lt;утром&gt;"));
    EXPECT_TRUE(shown);
    panel->OnEditComment = [&](QString&, bool existing, bool& remove) {
        EXPECT_TRUE(existing);
        remove = true;
        return true;
    };
    // Row 2 is still firm 3 although its card is open, because card rows come after their firm.
    panel->EditComment(2);
    EXPECT_FALSE(data::testing::SqlValue(UserPath(), "SELECT count(*) FROM Remarks").toInt());

    // The directory and the panel each keep the mode, so both are switched. The results are
    // cleared so that the rows cannot come from the earlier list.
    dm->SetFavouritesMode(true);
    panel->SetFavouritesMode(true);
    dm->ResultIDs.Clear();
    panel->BuildFirmList(false);
    // Firm 2 has Favorit set by the publisher and is still missing: this list holds the user's own
    // favourites.
    EXPECT_EQ(FirmRows(), (std::vector<int32_t>{1}));
    // The row goes at once, and an emptied list shows the usual message.
    panel->RemoveFromFavourites(0);
    EXPECT_EQ(data::testing::SqlValue(UserPath(), "SELECT count(*) FROM Favourites").toInt(), 0);
    EXPECT_EQ(Row(0).Html, NothingFoundText());
}

TEST_F(FirmList, CopiedCardsOfCashMachinesKeepOnlyWhereTheyAre) {
    // Firm 4 has rating 0 and firm 3 rating 1, so the cash machine comes first in the copied text.
    List({3, 4});
    panel->CopyCards();
    const QString copied = QApplication::clipboard()->text();
    // Each address has its own line with the phone after it; MIRA 1 has none, which leaves the
    // space at the end. The web address and e-mail follow without a gap, and "; " closes the card.
    EXPECT_TRUE(copied.contains(QStringLiteral("Кафе\nLENINA 5 333\nMIRA 1 \nwww.g.kzg@g.kz; "))) << copied.toStdString();
    // The cash machine: its address and web address only, on one line.
    EXPECT_TRUE(copied.startsWith(QStringLiteral("LENINA 9 444d.kz; "))) << copied.toStdString();
    // Copying works from the open cards, so it opens those that were closed and leaves them open.
    for (int r = 0; r < panel->SpisokFirm().RowCount(); ++r)
        if (Row(r).Data->FirmRow) { EXPECT_TRUE(Row(r).Data->CardOpen); }
}

// Printing: the open cards after their rows; with none open, all once the user agrees.
TEST_F(FirmList, PrintsTheOpenCardsOrAllWhenAskedToAndNothingWhenRefused) {
    List({1, 2, 3});
    std::vector<QString> asked;
    bool answer = false;
    // The comma records the question and then returns the current answer, which the test changes
    // between the calls.
    panel->OnAsk = [&](const QString& text) { return asked.push_back(text), answer; };
    std::vector<QStringList> printed;
    panel->OnPrintCards = [&](const QStringList& texts) { return printed.push_back(texts), true; };
    panel->PrintCards();  // none open: asked, refused, nothing printed or opened
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("Нет развернутых карточек организаций!\nРазвернуть все карточки (3 шт.) и распечатать?"));
    EXPECT_TRUE(printed.empty());
    // Still three rows, so the cards are opened after the user agrees and not before the question.
    EXPECT_EQ(panel->SpisokFirm().RowCount(), 3);

    panel->RowClick(1);  // Бета's card
    answer = true;
    panel->PrintCards();
    EXPECT_EQ(asked.back(), QStringLiteral("Выбрано для печати  (1 карточек организаций.)\nНапечатать их?"));
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_EQ(printed[0].size(), 1);
    // Collects the rows from below firm 2 to the next firm row, which is the extent of its card.
    QStringList card;
    for (int r = 2; r < panel->SpisokFirm().RowCount() && !Row(r).Data->FirmRow; ++r) card << Row(r).Html;
    EXPECT_EQ(printed[0][0], CardPrintText(Row(1).Html, card));
    EXPECT_TRUE(printed[0][0].startsWith(Row(1).Html + QStringLiteral("<BR>")));

    panel->CloseAllCards();
    panel->PrintCards();  // agreed: every card opened, then printed in list order
    ASSERT_EQ(printed.size(), 2u);
    // One text for each card, in list order, which lets the caller keep the cards apart.
    ASSERT_EQ(printed[1].size(), 3);
    EXPECT_TRUE(printed[1][0].contains(QStringLiteral("Альфа")));
    EXPECT_TRUE(printed[1][2].contains(QStringLiteral("Гамма")));
}

TEST_F(FirmList, CardsPrintIntoAPdfOfTextOrNothingAtAll) {
    List({1, 3});
    panel->OpenAllCards();
    const QStringList texts = panel->OpenCardTexts();
    ASSERT_EQ(texts.size(), 2);
    // The folder and its contents are deleted when out goes out of scope, on a failed check as
    // well.
    QTemporaryDir out;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath(QStringLiteral("cards.pdf")));
    QString error;
    ASSERT_TRUE(PrintCardTexts(texts, panel->SpisokFirm().Delegate().Pictures(), printer, &error)) << error.toStdString();
    QProcess text;
    // pdftotext has to be installed where the tests run. The "-" sends the text to standard
    // output. It finds words only if the cards were printed as text and not as a picture.
    text.start(QStringLiteral("pdftotext"), {out.filePath(QStringLiteral("cards.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Альфа")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Гамма")));
    EXPECT_TRUE(printed.contains(QStringLiteral("www.g.kz")));
    // A printed card keeps its command links, unlike the card copied as text from the row menu.
    EXPECT_TRUE(printed.contains(QStringLiteral("Сообщить об ошибке")));
    // A folder that is not there: told, and no file.
    printer.setOutputFileName(out.filePath(QStringLiteral("gone/cards.pdf")));
    // The folder "gone" is not created for the printer; the call has to fail and fill in the
    // message.
    EXPECT_FALSE(PrintCardTexts(texts, panel->SpisokFirm().Delegate().Pictures(), printer, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("gone/cards.pdf"))));
    // Hidden files are listed too, so a half-written temporary file would be noticed.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cards.pdf")});
}

TEST_F(FirmList, PrintCardsCommandPrintsTwoCards) {
    const QString pdf = QDir(Folder()).filePath(QStringLiteral("two.pdf"));
    // Closes everything that uses the folder, users before what they use, so that the command-line
    // program opens the directory alone.
    panel.reset();
    host.reset();
    dm.reset();
    QProcess cli;
    // The program's path is set by the build through URBIS_CLI. The arguments are the folder, the
    // IDs of the firms and the output file.
    cli.start(QStringLiteral(URBIS_CLI), {QStringLiteral("print-cards"), Folder(), QStringLiteral("1"), QStringLiteral("3"),
                                          QStringLiteral("-o"), pdf});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Альфа")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Гамма")));
    EXPECT_FALSE(printed.contains(QStringLiteral("Бета")));
    // The same QProcess can be started again because the first run has finished. There is no firm
    // 99, so the exit code must not be zero and no file may appear.
    cli.start(QStringLiteral(URBIS_CLI), {QStringLiteral("print-cards"), Folder(), QStringLiteral("99"), QStringLiteral("-o"),
                                          QDir(Folder()).filePath(QStringLiteral("none.pdf"))});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_NE(cli.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(QDir(Folder()).filePath(QStringLiteral("none.pdf"))));
}

}  // namespace
}  // namespace urbis::directory

#include "firm_list_test.moc"

namespace urbis::directory {
namespace {

// A firm's card and first address shared from its row's menu: as text, and
// as a "geo:" link to its building when the building is on the map and the
// city keeps its geographic reference.
TEST_F(FirmList, TheRowMenuCopiesTheCardTheAddressAndItsGeoLink) {
    // Filled in by WriteGeoReference when it fails, and printed with the failed check.
    QString why;
    // 1 map unit = 1/70000 degree east, 1/111000 degree south of 71.43 E, 51.13 N.
    ASSERT_TRUE(data::WriteGeoReference(dm->Database(data::TDatabaseId::Main)->Sql(), {71.43, 51.13, 70000, 111000}, &why))
        << why.toStdString();
    List({1, 3, 4});
    struct Case {
        int32_t Firm;
        QString Address, Geo;
    };
    // The building of firm 1 has its centre at 25, 25: 51.13 - 25 / 111000 = 51.129775 and 71.43 +
    // 25 / 70000 = 71.430357. For firm 3 the centre is at x 225, and 225 / 70000 adds 0.003214.
    const Case cases[] = {
        {1, "Город, MIRA, 1", "geo:51.129775,71.430357"},   // building at 0..50 x 0..50: its centre
        {3, "Город, LENINA, 5", "geo:51.129775,71.433214"},  // its first address, at 200..250
        {4, "Город, LENINA, 9", ""},                         // not on the map: no link
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Firm);
        // The list is sorted, so firm 4 stands before firm 3 and the row has to be looked up. A
        // row still at -1 stops the test before it is used as an index.
        int row = -1;
        for (int r = 0; r < panel->SpisokFirm().RowCount(); ++r)
            if (Row(r).Data && Row(r).Data->FirmRow && Row(r).Data->ID == c.Firm) row = r;
        ASSERT_GE(row, 0);
        std::map<QString, QAction*> actions;
        // The checks run inside the hook, while the menu exists. The action pointers are not used
        // after PopupMenu returns.
        panel->OnPopupMenu = [&](QMenu& menu) {
            // insert reports false for a letter already taken, which is how two items with the
            // same mnemonic are found. Letters are compared in lower case.
            std::set<QChar> mnemonics;
            for (QAction* a : menu.actions()) {
                if (a->isSeparator()) continue;
                // Each item has its own mnemonic (Alt+letter).
                const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
                EXPECT_GE(amp, 0) << a->text().toStdString();
                if (amp >= 0 && amp + 1 < a->text().size()) {
                    EXPECT_TRUE(mnemonics.insert(a->text()[amp + 1].toLower()).second) << a->text().toStdString();
                }
                // Keyed by the text without "&", so the lookups below do not depend on which
                // letter is the mnemonic.
                actions[QString(a->text()).remove(QLatin1Char('&'))] = a;
            }
            QApplication::clipboard()->clear();
            // The clipboard was just cleared, so the text must come from this item. at() throws if
            // the menu has no such item.
            actions.at("Копировать адрес")->trigger();
            EXPECT_EQ(QApplication::clipboard()->text(), c.Address);
            // An address that cannot be linked leaves the item in the menu but disabled.
            EXPECT_EQ(actions.at("Копировать ссылку geo:")->isEnabled(), !c.Geo.isEmpty());
            if (!c.Geo.isEmpty()) {
                actions.at("Копировать ссылку geo:")->trigger();
                EXPECT_EQ(QApplication::clipboard()->text(), c.Geo);
                // The link is offered both as text and as a URL, so programs that take either form
                // can paste it.
                const QList<QUrl> urls = QApplication::clipboard()->mimeData()->urls();
                ASSERT_EQ(urls.size(), 1);
                EXPECT_EQ(urls[0].scheme(), QStringLiteral("geo"));
            }
            // Triggered last, so the card is what the clipboard holds when PopupMenu returns.
            actions.at("Копировать карточку")->trigger();
        };
        panel->PopupMenu(QPoint(0, 0), row);
        ASSERT_FALSE(actions.empty());
        // The card as text: the name first, its address and phone, no markup.
        const QString card = QApplication::clipboard()->text();
        EXPECT_TRUE(card.startsWith(Row(row).Data->ID == 3 ? "Гамма\n" : Row(row).Data->ID == 1 ? "Альфа\n" : "Банкомат Дельта\n"))
            << card.toStdString();
        // Splits "town, street, house" at the commas; parts 1 and 2 are the street and the house.
        const QString street = c.Address.section(", ", 1, 1), house = c.Address.section(", ", 2, 2);
        EXPECT_TRUE(card.contains(street + ", " + house)) << card.toStdString();
        EXPECT_FALSE(card.contains('<')) << card.toStdString();
        // The card's commands are not part of its text.
        for (const char* command : {"Показать на карте", "Ближайшая остановка", "Сообщить об ошибке"})
            EXPECT_FALSE(card.contains(QString::fromUtf8(command))) << card.toStdString();
    }
    // Without a geographic reference nothing can be linked.
    QSqlQuery(dm->Database(data::TDatabaseId::Main)->Sql()).exec("DROP TABLE GeoReference");
    // Starts as true, so the test fails if the hook is not called or the item is not found.
    bool geoEnabled = true;
    panel->OnPopupMenu = [&](QMenu& menu) {
        for (QAction* a : menu.actions())
            if (QString(a->text()).remove(QLatin1Char('&')) == "Копировать ссылку geo:") geoEnabled = a->isEnabled();
    };
    panel->PopupMenu(QPoint(0, 0), 0);
    EXPECT_FALSE(geoEnabled);
}

// The map keeps its names in capitals; the copied address is spelt as the directory spells it.
TEST_F(FirmList, MapNamesAreSpeltAsTheDirectorySpellsThem) {
    QSqlQuery q(dm->Database(data::TDatabaseId::Main)->Sql());
    ASSERT_TRUE(q.exec("INSERT INTO Street(ID,NAME) VALUES (9,'улица Абая')"));
    // Assigning an empty query releases the finished statement before the directory is read.
    q = QSqlQuery();
    // Case and extra spaces are ignored in the comparison, Cyrillic letters included, which
    // SQLite's built-in case folding does not cover. A name that is not found, or is empty, comes
    // back unchanged.
    const struct {
        TNameTable Table;
        const char *Map, *Spelt;
    } cases[] = {
        {TNameTable::Street, "УЛИЦА АБАЯ", "улица Абая"},
        {TNameTable::Street, " улица  абая ", "улица Абая"},
        {TNameTable::Street, "Mira", "MIRA"},
        {TNameTable::Street, "УЛИЦА НЕТ", "УЛИЦА НЕТ"},  // not in the directory: as the map has it
        {TNameTable::Town, "ГОРОД", "Город"},
        {TNameTable::Town, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectoryName(*dm, c.Table, QString::fromUtf8(c.Map)), QString::fromUtf8(c.Spelt)) << c.Map;
}

TEST(AddressText, ThePartsThereAreInReadingOrder) {
    // An empty part takes its comma with it, so no ", ," is left behind. Spaces around a part are
    // trimmed and runs inside it become one.
    const std::pair<TPlaceAddress, const char*> cases[] = {
        {{"Астана", "улица Мира", "12/1", "оф. 3"}, "Астана, улица Мира, 12/1, оф. 3"},
        {{"", "  улица   Мира ", "5", ""}, "улица Мира, 5"},
        {{"Астана", "улица Мира", "", ""}, "Астана, улица Мира"},
        {{"", "", "", ""}, ""},
    };
    for (const auto& [address, text] : cases) EXPECT_EQ(AddressPlainText(address), QString::fromUtf8(text));
}

// The map view copied as a picture: the window's own picture at the view's
// size, with the buildings drawn on it.
TEST_F(FirmList, TheMapViewIsCopiedAsAPictureOfItsSize) {
    TMapWidget& karta = host->karta;
    // At this scale each building is about 50 pixels wide and stands well inside the 800 x 600
    // window.
    karta.View().MoveTo(100, 125, 25);  // 1 pixel per map unit, the three buildings in view
    QApplication::clipboard()->clear();
    CopyMapPicture(karta);
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(800, 600));
    std::set<QRgb> colours;
    // Every fourth pixel in both directions is enough: a building of 50 pixels cannot fall between
    // the samples.
    for (int y = 0; y < copied.height(); y += 4)
        for (int x = 0; x < copied.width(); x += 4) colours.insert(copied.pixel(x, y));
    EXPECT_GT(colours.size(), 1u) << "a blank picture";
    // The clipboard may hand the picture back in another pixel format, so both are converted to
    // the same one before they are compared.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), MapViewPicture(karta).convertToFormat(QImage::Format_RGB32));
}

}  // namespace
}  // namespace urbis::directory
