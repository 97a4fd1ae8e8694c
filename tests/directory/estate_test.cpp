// Real-estate offers and photos over a small directory and a small map: the
// filter from each choice, sort orders, hostile typed values and texts, the
// marker rule, cards and links, the photo windows and damaged pictures.
#include <QBuffer>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <set>

#include "directory/estate.h"
#include "directory/estate_panel.h"
#include "directory/firm_list.h"
#include "directory/photos.h"
#include "directory_fixture.h"
#include "fake_host.h"
#include "map/model/categories.h"

namespace urbis::directory {
namespace {

using testing::FakeHost;

// Encodes through an in-memory QBuffer. The buffer writes straight into bytes without owning it,
// so bytes is declared first and outlives it.
QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A plain 40 x 30 picture. The Pictures test checks these two numbers after decoding, so a change
// of size here has to be made there too.
QImage Sample(QColor colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A 1 x 1 GIF, written out by hand (Qt reads GIF but does not write it).
const QByteArray kGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// A bitmap header that claims 100000 x 100000 pixels and carries none.
QByteArray HugeBitmap() {
    // Starting from a real bitmap keeps the signature and the rest of the header valid, so the
    // claimed size is what has to be refused.
    QByteArray b = Encoded(Sample(Qt::red), "BMP");
    const int32_t side = 100000;
    // In a BMP file the width is a 32-bit number at byte 18 and the height one at byte 22. memcpy
    // writes them without needing aligned addresses.
    memcpy(b.data() + 18, &side, 4);
    memcpy(b.data() + 22, &side, 4);
    return b;
}

// Gives each test a fresh directory of five offers, a map of three buildings and a panel over
// both. The expected IDs and counts in the tests below are worked out from the rows inserted in
// SetUp, so a changed row can alter several of them.
class Estate : public testing::DirectoryFolder {
protected:
    void SetUp() override {
        DirectoryFolder::SetUp();
        // Offers: ID, kind, agent, district, street, house, floor, rooms, price, area, new.
        Main({"INSERT INTO Rajon(ID,Name) VALUES (1,'Центр'),(2,'Север')",
              "INSERT INTO Street(ID,NAME,Rajon_ID) VALUES (7,'MIRA',1),(8,'LENINA',2),(9,'<b>Злая\" ул.''',2)",
              "INSERT INTO Type_Nedvig(ID,Name) VALUES (1,'Квартира'),(2,'Дом')",
              "INSERT INTO Type_House(ID,Name) VALUES (1,'Панельный')",
              "INSERT INTO Firm(ID,Name,STREET,HOUSE,Phone,WWW,EMAIL,Statja) VALUES "
              "(1,'Агентство <script>',7,'1','555','agency.kz','a@agency.kz','статья'),(2,'Второе',8,'5',NULL,NULL,NULL,NULL)",
              "INSERT INTO Nedvigimost(ID,Type_Nedvig,Rieltor,Rajon,Street,House,Level,LevelVsego,Komnat,Cena,Square_Sum,"
              "Novostroy,Type_House,Agent,Phone) VALUES "
              "(1,1,1,1,7,'1',3,9,1,3000,30,0,1,'Иван','777'),"
              "(2,1,1,1,7,'2',5,9,2,5000,50,0,NULL,NULL,NULL),"
              "(3,1,2,2,8,'5',1,5,3,7000,70,1,NULL,NULL,NULL),"
              "(4,2,2,2,8,'5',2,2,5,9000,120,0,NULL,NULL,NULL),"
              "(5,1,1,2,9,'13',4,9,6,11000,90,1,NULL,'<img src=x>',NULL)"});
        // The host is built from *dm, so it has to come after PutBlobs, which destroys that object
        // and opens another.
        Reopen();
        PutBlobs();
        host = std::make_unique<FakeHost>(*dm);
        // Three buildings for five offers: 1 stands at MIRA 1, 2 at MIRA 2, 3 and 4 share LENINA
        // 5, and the street of offer 5 has no building. The marker tests count on this.
        AddBuilding(0, "MIRA", "1");
        AddBuilding(100, "MIRA", "2");
        AddBuilding(200, "LENINA", "5");
        // Locked once the buildings are posted, so the marker tests run on a map where both the
        // objects and the map itself are locked.
        host->karta.Map().SetAllLocked(true);
        host->karta.Map().Options.mpLocked = true;
        panel = std::make_unique<TFrameSearshNedvig>(*host, *host);
        panel->MapLoaded();
        panel->FillChoices();
        panel->resize(320, 700);
    }
    void TearDown() override {
        // The panel was built from the host and the host from the directory, so they are destroyed
        // in the reverse order.
        panel.reset();
        host.reset();
    }
    // House photos of MIRA 1, flat photos of offer 1 (the second damaged,
    // the third null), building photos of map object 42.
    void PutBlobs() {
        // Writes one statement over a connection of its own. The values are bound in the order of
        // the question marks, which lets pictures go in as raw bytes and not as SQL text. A failed
        // ASSERT leaves the lambda, not the test.
        auto insert = [](const QString& path, const char* sql, const QVariantList& values) {
            const QString name = QStringLiteral("blobs");
            {
                // The inner block ends the life of db and q before removeDatabase, since Qt
                // complains of a connection still in use when a handle to it is left.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path);
                ASSERT_TRUE(db.open());
                QSqlQuery q(db);
                q.prepare(QString::fromLatin1(sql));
                for (const auto& v : values) q.addBindValue(v);
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            QSqlDatabase::removeDatabase(name);
        };
        // The directory is closed while another connection writes to its files, and opened again
        // at the end to see the new rows.
        dm.reset();
        const QByteArray jpeg = Encoded(Sample(Qt::blue), "JPEG"), bmp = Encoded(Sample(Qt::green), "BMP");
        insert(MainPath(), "INSERT INTO Nedvigimost_photo(ID,Name,Street,House,Photo) VALUES (11,'фасад',7,'1',?)", {jpeg});
        // The first third of a JPEG keeps its opening bytes but loses most of the picture, so
        // photo 22 is recognised as a JPEG and still fails to decode.
        insert(MainPath(), "INSERT INTO Nedvigimost_KvartPhoto(ID,Link,Photo) VALUES (21,1,?),(22,1,?),(23,1,NULL)",
               {bmp, jpeg.left(jpeg.size() / 3)});
        // Object 42 gets one picture of each kind, the last being the bitmap with the false size;
        // object 43 gets a single good one. The doubled quote is SQL for one apostrophe, so the
        // stored name is b's.gif.
        insert(PhotoPath(), "INSERT INTO photo(ID,Name,Photo) VALUES (42,'a.jpg',?),(42,'b''s.gif',?),(42,'c.bmp',?),(43,'d.bmp',?)",
               {jpeg, kGif, HugeBitmap(), bmp});
        Reopen();
    }
    // Adds a 50 x 50 square whose left edge is at x. The object is put together in the map's
    // buffer, with kind, corners and address, and PostObject comes last to store it.
    void AddBuilding(float x, const char* street, const char* house) {
        TDataMap& map = host->karta.Map();
        map.AppendObject();
        map.Buffer().Kind = cPolygon;
        const TMapPoint pts[] = {{x, 0}, {x + 50, 0}, {x + 50, 50}, {x, 50}};
        for (int i = 0; i < 4; ++i) map.SetPoint(i, pts[i].X, pts[i].Y);
        map.BufferAddress() = {"", street, house, "", ""};
        map.PostObject();
    }
    // The offers in the order shown. Rows without data and card rows are skipped, so an open card
    // does not list its offer twice.
    std::vector<int32_t> Listed() {
        std::vector<int32_t> ids;
        for (const auto& r : panel->NedvigGrid().Rows().Rows())
            if (r.Data && r.Data->FirmRow) ids.push_back(r.Data->ID);
        return ids;
    }
    // For tests where the order is of no interest. A set also hides duplicates, so use Listed
    // where the count matters.
    std::set<int32_t> ListedSet() {
        const std::vector<int32_t> ids = Listed();
        return {ids.begin(), ids.end()};
    }
    static std::set<int32_t> Ids(const std::vector<TOfferSummary>& offers) {
        std::set<int32_t> ids;
        for (const auto& o : offers) ids.insert(o.ID);
        return ids;
    }
    // Counts by category over the whole map, so markers left over from an earlier list are counted
    // as well.
    int Markers() {
        int n = 0;
        const TDataMap& map = host->karta.Map();
        for (int32_t i = 0; i < map.ObjectCount(); ++i) n += map.Object(i).Category == category::kRealEstate;
        return n;
    }
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TFrameSearshNedvig> panel;
};

TEST_F(Estate, EachChoiceNarrowsTheOffers) {
    // Starts from a default filter and applies one change, so a case names just the fields it sets
    // and the others stay at "nothing chosen".
    auto with = [](auto change) {
        TEstateFilter f;
        change(f);
        return f;
    };
    // Both price bounds are exclusive: offer 3 costs exactly 7000 and is missing from "price from
    // 7000" as well as from "price to 7000". Offers 4 and 5, with 5 and 6 rooms, are the ones
    // above four. In the combined case kind and district leave 3 and 5, and three rooms leaves 3.
    const struct {
        const char* what;
        TEstateFilter filter;
        std::set<int32_t> ids;
    } cases[] = {
        {"nothing chosen", {}, {1, 2, 3, 4, 5}},
        {"kind", with([](auto& f) { f.Kind = 2; }), {4}},
        {"district", with([](auto& f) { f.District = 1; }), {1, 2}},
        {"street", with([](auto& f) { f.Street = 8; }), {3, 4}},
        {"rooms", with([](auto& f) { f.Rooms = 2; }), {2}},
        {"more than four rooms", with([](auto& f) { f.Rooms = kMoreThanFourRooms; }), {4, 5}},
        {"price from", with([](auto& f) { f.PriceFrom = 7000; }), {4, 5}},
        {"price to", with([](auto& f) { f.PriceTo = 7000; }), {1, 2}},
        {"area between", with([](auto& f) { f.AreaFrom = 40, f.AreaTo = 100; }), {2, 3, 5}},
        {"new building", with([](auto& f) { f.NewOnly = true; }), {3, 5}},
        {"all together", with([](auto& f) { f.Kind = 1, f.District = 2, f.Rooms = 3, f.PriceTo = 8000, f.NewOnly = true; }), {3}},
        {"unknown street", with([](auto& f) { f.Street = kNoSuchStreet; }), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Ids(SearchOffers(*dm, c.filter)), c.ids) << c.what;
}

TEST_F(Estate, SortOrdersFollowTheirKey) {
    // The position in this array is the value of Sort, so the columns must stand in the same order
    // as the sort choices. A new choice needs its column here, or its entry is a null pointer.
    const char* keys[kEstateSortCount] = {"Komnat", "Cena", "Square_Sum", "Rieltor", "Level"};
    for (int sort = 0; sort < kEstateSortCount; ++sort) {
        TEstateFilter f;
        f.Sort = sort;
        const auto offers = SearchOffers(*dm, f);
        // Checked first because an empty or shortened list would also count as sorted.
        ASSERT_EQ(offers.size(), 5u);
        std::vector<int> values;
        data::TTableView& view = (*dm)["Nedvigimost"];
        for (const auto& o : offers) {
            // Locate moves the view to the offer's record and Int reads from that record. The key
            // thus comes from the table itself and not from the summary being tested.
            ASSERT_TRUE(view.Locate("ID", o.ID));
            values.push_back(view.Int(QString::fromLatin1(keys[sort])));
        }
        // Equal keys may stand in either order; by Rieltor, for one, offers 1, 2 and 5 all have
        // the value 1.
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << keys[sort];
    }
    // By area the order is fully given: 30, 50, 70, 90, 120.
    TEstateFilter byArea;
    // Sort 2 is Square_Sum. Offer 5 has 90 and offer 4 has 120, so the result differs from plain
    // ID order.
    byArea.Sort = 2;
    std::vector<int32_t> ids;
    for (const auto& o : SearchOffers(*dm, byArea)) ids.push_back(o.ID);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 5, 4}));
}

TEST_F(Estate, PanelChoicesMakeTheFilter) {
    // Choosing a district refills the streets with that district's only.
    panel->Rajon->setCurrentIndex(2);
    // The test refills the streets itself after each change of district. Entry 2 is the second
    // district, whose two streets follow the "Все" entry.
    panel->FillStreets();
    EXPECT_EQ(panel->Street->count(), 3);  // "Все", LENINA, the hostile one
    // The beginning of a name in lower case is enough to find LENINA. Of its offers 3 and 4, just
    // offer 4, with five rooms, passes the last entry of the rooms box.
    panel->Street->setEditText("lenin");
    panel->KomnatMin->setCurrentIndex(panel->KomnatMin->count() - 1);
    EXPECT_EQ(panel->KomnatMin->currentText(), MoreThanFourText());
    panel->SearchCommand();
    EXPECT_EQ(Listed(), std::vector<int32_t>{4});
    EXPECT_EQ(panel->StatusText(), "Найдено:1");
    // Numbers are read as numbers: text that is none chooses nothing.
    panel->Rajon->setCurrentIndex(0);
    panel->FillStreets();
    panel->KomnatMin->setCurrentIndex(0);
    panel->cena1->setEditText("1e3");
    // The space is accepted and the text read as 8000, so 3000, 5000 and 7000 pass while 9000 and
    // 11000 do not. Offers 1 and 2 also show that the street typed earlier no longer narrows the
    // list.
    panel->cena2->setEditText("8 000");
    panel->SearchCommand();
    EXPECT_EQ(ListedSet(), (std::set<int32_t>{1, 2, 3}));
}

TEST_F(Estate, HostileTypedStreetFindsNothingAndBreaksNothing) {
    for (const char* typed : {"' or 1=1 --", "\") or (1=1", "%", "MIRA'; DROP TABLE Nedvigimost; --"}) {
        panel->Street->setEditText(QString::fromUtf8(typed));
        const TEstateFilter f = panel->Filter();
        // A street that matches nothing has its own value, distinct from no street chosen.
        // Otherwise a mistyped name would list every offer.
        EXPECT_EQ(f.Street, kNoSuchStreet) << typed;
        // No quote in the condition text means the typed words were not written into the SQL.
        EXPECT_FALSE(EstateCondition(f).Text.contains(QLatin1Char('\''))) << typed;
        panel->SearchCommand();
        EXPECT_TRUE(Listed().empty()) << typed;
    }
    // An emptied field removes the street condition. Five offers again also show that the table
    // survived the typed DROP TABLE.
    panel->Street->setEditText("");
    panel->SearchCommand();
    EXPECT_EQ(Listed().size(), 5u);
}

TEST_F(Estate, RowsAndCardsEscapeDatabaseTexts) {
    TEstateFilter f;
    // Street 9 has a name with a tag, a double quote and an apostrophe, and offer 5 is the one
    // offer on it.
    f.Street = 9;
    const auto offers = SearchOffers(*dm, f);
    ASSERT_EQ(offers.size(), 1u);
    const QString row = OfferRowHtml(offers[0]);
    EXPECT_FALSE(row.contains("<b>Злая")) << row.toStdString();
    EXPECT_TRUE(row.contains("&lt;b&gt;Злая&quot; ул.&#39;")) << row.toStdString();
    // The card brings in texts the row test does not reach: the agent's name from the offer and
    // the agency's name from the Firm table.
    const QString card = OfferCardHtml(*dm, 5);
    EXPECT_FALSE(card.contains("<img src=x>")) << card.toStdString();
    EXPECT_FALSE(card.contains("<script>"));
    EXPECT_TRUE(card.contains("Агентство &lt;script&gt;"));
}

TEST_F(Estate, CardsShowPhotosAndAgentWhenThere) {
    // Offer 1 has every optional part: a house photo, flat photos, a house type, a named agent
    // with a phone, and an agency with an article and an e-mail address.
    const QString withAll = OfferCardHtml(*dm, 1);
    for (const char* piece : {"#P_11", "#M_21", "тип: <b>Панельный", "#R_1", "#S_1", "mailto:", "Агент: <b>Иван", "777"})
        EXPECT_TRUE(withAll.contains(QString::fromUtf8(piece))) << piece;
    // Offer 3 has none of these, and its agency has neither article nor e-mail. The link to the
    // agency's offers remains, because it needs just the agency's ID.
    const QString bare = OfferCardHtml(*dm, 3);
    for (const char* piece : {"#P_", "#M_", "тип:", "#S_", "mailto:", "Агент:"})
        EXPECT_FALSE(bare.contains(QString::fromUtf8(piece))) << piece;
    EXPECT_TRUE(bare.contains("#R_2"));
    EXPECT_TRUE(OfferCardHtml(*dm, 99).isEmpty());
    // Rows: a flat photo links to the flat photos, a house photo alone is a picture.
    const auto offers = SearchOffers(*dm, {});
    for (const auto& o : offers) {
        const QString row = OfferRowHtml(o);
        // Comparing with o.ID == 1 tests both directions: offer 1 must have the link and the other
        // four must not. The link names 21, the first of its three flat photos.
        EXPECT_EQ(row.contains("#M_21"), o.ID == 1);
        EXPECT_EQ(row.contains("IMG src=\"photo\""), o.ID == 1) << o.ID;
    }
}

TEST_F(Estate, CardsOpenAndCloseInPlace) {
    panel->SearchCommand();
    ASSERT_EQ(panel->NedvigGrid().RowCount(), 5);
    // The card is inserted as a row below its offer, so row 2 becomes the card of row 1 and later
    // offers move down by one.
    panel->RowClick(1);
    ASSERT_EQ(panel->NedvigGrid().RowCount(), 6);
    EXPECT_FALSE(panel->NedvigGrid().RowData(2)->FirmRow);
    EXPECT_TRUE(panel->NedvigGrid().RowData(1)->CardOpen);
    panel->RowClick(2);  // a card row: nothing
    EXPECT_EQ(panel->NedvigGrid().RowCount(), 6);
    panel->OpenCard(2);  // the card is written again, not doubled
    EXPECT_EQ(panel->NedvigGrid().RowCount(), 6);
    panel->RowClick(1);
    EXPECT_EQ(panel->NedvigGrid().RowCount(), 5);
}

TEST_F(Estate, IdLinksAreReadStrictly) {
    panel->SearchCommand();
    // The rest of the link must be a whole number and nothing else. Trailing letters, a leading
    // space, an empty number, one too large for 32 bits and extra text each leave the five offers
    // as they were.
    for (const char* link : {"#R_2x", "#R_ 2", "#R_", "#R_99999999999", "#R_2;1"}) {
        panel->AnchorClick(QString::fromLatin1(link));
        EXPECT_EQ(Listed().size(), 5u) << link;
    }
    panel->AnchorClick("#R_2");
    EXPECT_EQ(ListedSet(), (std::set<int32_t>{3, 4}));
    // The list was made without leaving a filter on the shared table, which other readers of that
    // table would otherwise meet.
    EXPECT_FALSE((*dm)["Nedvigimost"].Filtered());
    // "#O" does nothing, not even clear the address; "#A_" shows it.
    const int cleared = host->cleared;
    panel->AnchorClick("#O_1");
    EXPECT_EQ(host->cleared, cleared);
    // The parts are separated by colons, and the empty town is kept as an empty first part.
    panel->AnchorClick("#A_:MIRA:1");
    EXPECT_EQ(host->shown, QStringList{"|MIRA|1"});
    // The article waits for its window: with no hook the link does nothing.
    int articleOf = 0;
    // Calling an empty std::function throws, so the panel has to test the hook before using it.
    panel->AnchorClick("#S_1");
    panel->OnShowArticle = [&](int32_t agent) { articleOf = agent; };
    panel->AnchorClick("#S_1x");
    EXPECT_EQ(articleOf, 0);
    panel->AnchorClick("#S_1");
    EXPECT_EQ(articleOf, 1);
}

TEST_F(Estate, HistoryGoesBackAndForth) {
    panel->SearchCommand();
    panel->OffersOfAgent(2);
    // The name is matched without regard to case or the trailing space.
    panel->OffersAtAddress("mira ", "2");  // as the map writes it
    EXPECT_EQ(Listed(), std::vector<int32_t>{2});
    // An unknown street adds no history entry either. If it did, the first step back would show
    // this address again and not the two offers of agent 2.
    panel->OffersAtAddress("NO SUCH STREET", "1");  // the list stays
    EXPECT_EQ(Listed(), std::vector<int32_t>{2});
    panel->HistoryBack();
    EXPECT_EQ(Listed().size(), 2u);
    panel->HistoryBack();
    EXPECT_EQ(Listed().size(), 5u);
    EXPECT_FALSE(panel->CanGoBack());
    panel->HistoryForward();
    panel->HistoryForward();
    EXPECT_EQ(Listed(), std::vector<int32_t>{2});
    EXPECT_FALSE(panel->CanGoForward());
}

TEST_F(Estate, MarkersStandOnListedBuildingsAndGoOnANewList) {
    // Offers 3 and 4 share LENINA 5 and so share a marker, which gives three markers for five
    // offers.
    panel->SearchCommand();
    // MIRA 1, MIRA 2 and LENINA 5 have buildings; the hostile street has none.
    EXPECT_EQ(Markers(), 3);
    EXPECT_TRUE(panel->MarkersShown());
    EXPECT_EQ(host->flown.size(), 3u);
    // The count falls from three to one, so the old markers were removed before the new one was
    // added.
    panel->OffersAtAddress("MIRA", "2");
    EXPECT_EQ(Markers(), 1);
    panel->ShowMarkers(false);
    EXPECT_EQ(Markers(), 0);
}

TEST_F(Estate, NoMarkersAboveFiveHundredOffers) {
    TDataMap& map = host->karta.Map();
    // Taken before any marker exists, so it is the index just past the buildings. Both rounds pass
    // the same value.
    const int32_t first = map.ObjectCount();
    for (int n : {500, 501}) {
        // All but one of the addresses are the same, so two buildings are enough for them. The
        // limit applies to the number of addresses: 501 give no marker although two would do.
        std::vector<TMarkerAddress> addresses(static_cast<size_t>(n), TMarkerAddress{"MIRA", "1"});
        addresses.front() = {"LENINA", "5"};
        const auto markers = RenewEstateMarkers(map, addresses, first, true);
        EXPECT_EQ(markers.size(), n <= kMaxEstateMarkers ? 2u : 0u) << n;
        // The old ones go although the map and the markers are locked.
        EXPECT_EQ(Markers(), n <= kMaxEstateMarkers ? 2 : 0) << n;
    }
}

// ---- photos ---------------------------------------------------------------------------------------

TEST_F(Estate, FirmListPhotoLinkShowsTheBrowserEvenWithNothingListed) {
    TFrameFirm firms(*host, *host, *host, *host);
    // No list has been built yet, and the link still has to open the photo window. The longer
    // "#photo_" is a different link and leaves the count at 1.
    firms.AnchorClick("#photo");
    EXPECT_EQ(host->photoWindows, 1);
    firms.AnchorClick("#photo_");
    EXPECT_EQ(host->photoWindows, 1);
}

TEST(Pictures, FormatIsToldByTheFirstBytesAndDamageIsRefused) {
    EXPECT_EQ(SniffPicture(kGif), TPictureFormat::Gif);
    EXPECT_EQ(SniffPicture(Encoded(Sample(Qt::red), "JPEG")), TPictureFormat::Jpeg);
    // Whatever is neither GIF nor JPEG is told as Bmp, so this is no promise that the bytes can be
    // read. The same PNG is refused by DecodePicture below.
    EXPECT_EQ(SniffPicture(Encoded(Sample(Qt::red), "PNG")), TPictureFormat::Bmp);
    EXPECT_TRUE(DecodePicture(kGif).has_value());
    const QByteArray jpeg = Encoded(Sample(Qt::red), "JPEG");
    ASSERT_TRUE(DecodePicture(jpeg).has_value());
    EXPECT_EQ(DecodePicture(jpeg)->size(), QSize(40, 30));
    EXPECT_EQ(PictureInfo(jpeg).Width, 40);
    // Covers the empty array, a bare signature, a cut file, a false size, meaningless bytes and a
    // real picture in a format that is not accepted.
    for (const QByteArray& bad : {QByteArray(), jpeg.left(3), jpeg.left(jpeg.size() / 3), HugeBitmap(),
                                  QByteArray("GIF89a"), QByteArray(5000, '\xFF'), Encoded(Sample(Qt::red), "PNG")})
        EXPECT_FALSE(DecodePicture(bad).has_value()) << bad.size();
    // A width of 0 is how PictureInfo reports a picture it does not accept.
    EXPECT_EQ(PictureInfo(HugeBitmap()).Width, 0);
    EXPECT_FALSE(BrokenPicturePlaceholder({100, 100}).isNull());
}

TEST_F(Estate, BuildingPhotosPageWithinTheList) {
    TfrmPhotoes browser;
    // The browser is given a function and not a pointer, so it asks for the directory when it
    // needs it.
    browser.SetData([this] { return dm.get(); });
    data::TTableView& photos = (*dm)["PhotoTable"];
    photos.SetFilter("ID=?", {42});
    photos.SetFiltered(true);
    browser.PreparePhotos();
    ASSERT_EQ(browser.PhotoNames(), (QStringList{"a.jpg", "b's.gif", "c.bmp"}));
    // The button names run against the direction: btnNext is enabled when there is a picture to go
    // back to, btnPrevious when there is one ahead. On the first of three, btnNext is therefore
    // disabled and btnPrevious enabled.
    const struct {
        bool back, forward;
        const char* caption;
    } steps[] = {{false, true, "a.jpg"}, {true, true, "b's.gif"}, {true, false, "c.bmp"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(browser.btnNext->isEnabled(), steps[i].back) << i;
        EXPECT_EQ(browser.btnPrevious->isEnabled(), steps[i].forward) << i;
        EXPECT_EQ(browser.windowTitle(), QString::fromUtf8(steps[i].caption));
        EXPECT_EQ(browser.lblCount->text(), QStringLiteral("%1 / 3").arg(i + 1));
        EXPECT_FALSE(browser.Picture().isNull()) << i;  // the damaged third shows its placeholder
        // The last round must not step on, so the out-of-range step below is tested on its own.
        if (i < 2) browser.GoForward();
    }
    browser.GoForward();  // never past the end
    EXPECT_EQ(browser.PhotoIndex(), 2);
    // An object without photos leaves the list; one with one photo disables both.
    photos.SetFilter("ID=?", {7});
    // Filtering is still switched on, so changing the condition is enough. Object 7 has no photos,
    // and the three names of object 42 stay.
    browser.PreparePhotos();
    EXPECT_EQ(browser.PhotoNames().size(), 3);
    photos.SetFilter("ID=?", {43});
    browser.PreparePhotos();
    EXPECT_EQ(browser.PhotoNames(), QStringList{"d.bmp"});
    EXPECT_EQ(browser.lblCount->text(), QStringLiteral("1 / 1"));
    EXPECT_FALSE(browser.btnNext->isEnabled());
    EXPECT_FALSE(browser.btnPrevious->isEnabled());
}

TEST_F(Estate, OfferPhotoWindowShowsThumbnailsAndKeepsPictureOnNull) {
    panel->SearchCommand();
    QString title;
    int count = 0;
    std::vector<bool> damaged;
    // The hook receives the window while AnchorClick is still running, so what the test needs is
    // copied into its own variables.
    panel->OnShowPhotos = [&](TFormPhoto& window) {
        title = window.TeLabel1->text();
        count = window.Count();
        const QImage first = window.Picture();
        window.ShowRow(1);  // damaged: the placeholder
        damaged.push_back(window.Picture() != first && !window.Picture().isNull());
        const QImage placeholder = window.Picture();
        window.ShowRow(2);  // null: the picture stays
        damaged.push_back(window.Picture() == placeholder);
    };
    // The link names photo 22, yet the window holds all three photos of the offer, the null one
    // included.
    panel->AnchorClick("#M_22");
    EXPECT_EQ(title, "Фотографии квартиры по адресу:MIRA д.1");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(damaged, (std::vector<bool>{true, true}));
    // The hook runs again here for a window with one photo, where rows 1 and 2 do not exist. That
    // is why damaged was compared before this click.
    panel->AnchorClick("#P_11");
    EXPECT_EQ(title, "Фотографии здания по адресу:MIRA д.1");
    EXPECT_EQ(count, 1);
    // Cleared so that a title left from the last window cannot be taken for a new one.
    title.clear();
    panel->AnchorClick("#P_11abc");
    EXPECT_TRUE(title.isEmpty());
}

}  // namespace
}  // namespace urbis::directory
