// City transport: the trip search's order of answers, the panel's lists,
// rows and links, stops picked on the map or near an address, and the firm
// card's nearest stop.
#include <QLineEdit>
#include <QTest>

#include "directory/firm_list.h"
#include "directory/html_views.h"
#include "directory/transport_panel.h"
#include "directory_fixture.h"
#include "fake_host.h"
#include "transport_map.h"
#include "map/model/categories.h"

namespace urbis::directory {
namespace {

using testing::FakeHost;
using Rows = std::vector<std::pair<int32_t, int32_t>>;  // (stop, route)

// One row of the trip search table. The stops are the stop table in the order handed to Build, and
// the rows pair a stop with a route that serves it. Direct and transfers are the expected answers.
// A transfer reads first route, stop of change, second route: {10, 3, 20} is route 10 as far as
// stop 3, then route 20.
struct TripCase {
    const char* name;
    std::vector<int32_t> stops;
    Rows rows;
    int32_t from, to;
    std::vector<int32_t> direct;
    std::vector<TTransferVariant> transfers;
};

class TripOrder : public ::testing::TestWithParam<TripCase> {};

// Both lists are compared whole, so order and repeats count as much as content: a search that
// finds the right trips in another order fails here.
TEST_P(TripOrder, FollowsTheStopsAndRoutesInTheirOrder) {
    const TripCase& c = GetParam();
    TRouteIndex index;
    index.Build(c.stops, c.rows);
    const TTrips trips = index.FindTrips(c.from, c.to);
    EXPECT_EQ(trips.DirectRoutes, c.direct);
    EXPECT_EQ(trips.Transfers, c.transfers);
}

// The name of a case becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores. In the first case the stop table runs from 5 down to 1, yet the change
// is at 3 and not at 4: the lower ID decides, not the place in the table.
INSTANTIATE_TEST_SUITE_P(
    Cases, TripOrder,
    ::testing::Values(
        // Routes 10 (1-2-3-4) and 20 (3-4-5) share 3 and 4: one variant, at 3, the lower ID.
        TripCase{"SharedStopsGiveTheFirstByStopId", {5, 4, 3, 2, 1},
                 {{1, 10}, {2, 10}, {3, 10}, {3, 20}, {4, 20}, {4, 10}, {5, 20}}, 1, 5, {}, {{10, 3, 20}}},
        // 30 serves both ends: direct, and paired with 40 through the start stop itself.
        TripCase{"ADirectRouteIsAlsoPaired", {1, 2, 3}, {{1, 30}, {2, 40}, {1, 40}, {3, 30}, {3, 40}}, 1, 3, {30, 40},
                 {{30, 1, 40}, {40, 1, 30}}},
        // The start lists route 50 twice: twice among the direct routes and the variants.
        TripCase{"AStopListedTwice", {1, 2}, {{1, 50}, {1, 50}, {2, 50}, {2, 60}, {1, 60}}, 1, 2, {50, 50, 60},
                 {{50, 1, 60}, {50, 1, 60}, {60, 1, 50}}},
        TripCase{"EqualStops", {1, 2}, {{1, 10}, {2, 10}}, 1, 1, {}, {}},
        TripCase{"UnknownStop", {1, 2}, {{1, 10}, {2, 10}}, 1, 9, {}, {}},
        // Rows of stops the stop table lacks are ignored; routes without a common stop give nothing.
        TripCase{"NoCommonStop", {1, 2, 3, 4}, {{1, 10}, {2, 10}, {3, 20}, {4, 20}, {9, 10}, {9, 20}}, 1, 4, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Routes keep their stops as places in ID order, not as IDs. With stops 3, 1, 2 the places are 1
// at 0, 2 at 1 and 3 at 2, so route 7 over stops 1 and 2 holds {0, 1} and route 5 over stops 2 and
// 3 holds {1, 2}. The second {2, 7} row adds nothing, and a stop the table lacks has place -1.
TEST(RouteIndex, RoutesComeInOrderOfFirstAppearanceWithTheirStopsOnce) {
    TRouteIndex index;
    index.Build({3, 1, 2}, {{1, 7}, {2, 5}, {2, 7}, {2, 7}, {3, 5}});
    ASSERT_EQ(index.Routes().size(), 2u);
    EXPECT_EQ(index.Routes()[0].ID, 7);
    EXPECT_EQ(index.Routes()[0].Stops, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(index.Routes()[1].ID, 5);
    EXPECT_EQ(index.Routes()[1].Stops, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(index.StopPlace(3), 2);
    EXPECT_EQ(index.StopPlace(4), -1);
}

// A small network on a small map: stops 1..4 as map points, routes 1 (line
// 5001: stops 1, 2, 3) and 2 (line 5002: stops 3, 4); building Мира 1 stands
// next to stop 4.
class Transport : public testing::DirectoryFolder {
protected:
    void SetUp() override {
        DirectoryFolder::SetUp();
        Main({"INSERT INTO TypeTransport(ID,Name) VALUES (1,'Автобус'),(2,'Трамвай')",
              "INSERT INTO Transport(ID,Typ,Name,IdMap) VALUES (1,1,'№1 <Центр & \"Вокзал\">',5001),(2,2,'№2',5002)",
              "INSERT INTO Stop(ID,Name) VALUES (1,'Площадь'),(2,'Рынок'),(3,'Парк'),(4,'Вокзал'),(6,'  ')",
              "INSERT INTO StopMarch(ID,LinkStop,March_ID) VALUES (1,1,1),(2,2,1),(3,3,1),(4,3,2),(5,4,2),(6,4,99)",
              "INSERT INTO Town(ID,NAME) VALUES (1,'Город')", "INSERT INTO Street(ID,NAME) VALUES (7,'MIRA')",
              "INSERT INTO Main(ID,Name) VALUES (1,'Альфа')",
              "INSERT INTO Address(ID,Link,Town,Street,House) VALUES (1,1,1,7,'1')"});
        Reopen();
        host = std::make_unique<FakeHost>(*dm);
        testing::PutTransportTown(host->karta.Map());
        panel = std::make_unique<TFrameTransport>(*host, *host);
        panel->resize(300, 700);
        panel->Fill();
    }
    void TearDown() override {
        panel.reset();
        host.reset();
    }
    // The panel over the data as it now stands.
    void Refill() {
        panel.reset();
        host->UseData(Reopen());
        panel = std::make_unique<TFrameTransport>(*host, *host);
        panel->Fill();
    }
    QStringList GridRows() {
        QStringList rows;
        for (int i = 0; i < panel->TransportGrid().RowCount(); ++i) rows << panel->TransportGrid().Rows().Row(i).Html;
        return rows;
    }
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TFrameTransport> panel;
};

TEST_F(Transport, ListsHoldEveryNamedRouteAndStopSortedWithTheirKeys) {
    ASSERT_EQ(panel->Marshrut->count(), 2);
    EXPECT_EQ(panel->Marshrut->itemText(0), QStringLiteral("Автобус №1 <Центр & \"Вокзал\">"));
    EXPECT_EQ(panel->Marshrut->itemData(0).toInt(), 5001);
    EXPECT_EQ(panel->Marshrut->itemText(1), QStringLiteral("Трамвай №2"));
    QStringList stops;
    for (int i = 0; i < panel->FirstStop->count(); ++i) stops << panel->FirstStop->itemText(i);
    EXPECT_EQ(stops, (QStringList{"Вокзал", "Парк", "Площадь", "Рынок"}));  // the blank-named stop is left out
    EXPECT_EQ(panel->FirstStop->currentText(), TFrameTransport::FirstStopText());
    EXPECT_EQ(panel->EndStop->currentText(), TFrameTransport::EndStopText());
    EXPECT_FALSE(panel->SearchButton->isEnabled());
    ASSERT_EQ(panel->TransportGrid().RowCount(), 2);
    EXPECT_TRUE(GridRows()[1].contains(QStringLiteral("1.\tДля поиска")));
}

// Stop 1 is served by route 1 alone and stop 4 by routes 2 and 99. Routes 1 and 2 meet at stop 3,
// which gives the single variant. The route name holds brackets, an ampersand and quotes, which
// must come out as entities or they would be read as markup.
TEST_F(Transport, SearchNeedsBothStopsAndShowsEscapedRowsInOrder) {
    panel->SelectStop(panel->FirstStop, 1);
    EXPECT_FALSE(panel->SearchButton->isEnabled());
    panel->SelectStop(panel->EndStop, 4);
    ASSERT_TRUE(panel->SearchButton->isEnabled());
    QTest::mouseClick(panel->SearchButton, Qt::LeftButton);
    // Route 99 of the end stop shares no stop with route 1: one variant.
    EXPECT_EQ(GridRows(),
              (QStringList{"От: <A href=\"#O_1\"> <b>Площадь</b></a> До: <A href=\"#O_4\"> <b>Вокзал</B></a>",
                           "<P><B> Прямых маршрутов нет!</B></p>", "<P><B> Маршруты с пересадкой (вариантов:1)</B></p>",
                           "<p><A href=\"#M_1\"> <b>Автобус №1 &lt;Центр &amp; &quot;Вокзал&quot;&gt;</b></a></p>"
                           "<p> остановка пересадки: <A href=\"#O_3\"> <b>Парк</B></a></p>"
                           "<p>на маршрут: <A href=\"#M_2\"> <b>Трамвай №2</b></a></p><p></p>",
                           ""}));

    // Two stops of one route: a direct route, listed as the route table names it.
    panel->FindTrips(2, 3);
    // Row 0 is the line with both stops, so the heading is row 1 and the first direct route row 2.
    EXPECT_EQ(GridRows().value(1), QStringLiteral("<P><B> Прямые маршруты:</B></p>"));
    EXPECT_EQ(GridRows().value(2), QStringLiteral("<p><A href=\"#M_1\"><b>Автобус №1 &lt;Центр &amp; &quot;Вокзал&quot;&gt;</b></p>"));
}

TEST_F(Transport, TheRouteIndexIsKeptBetweenSearchesUntilTheTablesChange) {
    panel->FindTrips(1, 4);
    panel->FindTrips(2, 3);
    panel->FindTrips(1, 3);
    EXPECT_EQ(panel->Index().Loads(), 1);  // read once, when the panel was filled
    EXPECT_EQ(panel->Trips().DirectRoutes, (std::vector<int32_t>{1}));
    // Another connection gives route 2 the stop Площадь: the next search reads the tables again.
    Main({"INSERT INTO StopMarch(ID,LinkStop,March_ID) VALUES (7,1,2)"});
    panel->FindTrips(1, 4);
    EXPECT_EQ(panel->Index().Loads(), 2);
    EXPECT_EQ(panel->Trips().DirectRoutes, (std::vector<int32_t>{2}));
    panel->FindTrips(1, 4);
    EXPECT_EQ(panel->Index().Loads(), 2);
}

TEST_F(Transport, MissingRoutesAndStopsOfAVariantAreNamedAsMissing) {
    // The stop table loses the transfer stop and the route table route 2.
    Main({"DELETE FROM Stop WHERE ID=3", "DELETE FROM Transport WHERE ID=2"});
    // The panel works from what it read when filled, so the deletions reach it only through a new
    // one.
    Refill();
    panel->FindTrips(1, 4);
    // Stop 3 left the stop table, so routes 1 and 2 no longer meet.
    EXPECT_TRUE(panel->Trips().Transfers.empty());
    // The new row puts route 2 at stop 2, where route 1 also calls, so the two meet again.
    // StopMarch still names route 2 although its Transport row is gone, which is how a variant can
    // hold a route without a name.
    Main({"INSERT INTO StopMarch(ID,LinkStop,March_ID) VALUES (7,2,2)"});
    Refill();
    panel->FindTrips(1, 4);
    ASSERT_EQ(panel->Trips().Transfers.size(), 1u);
    // Rows 0 to 2 are the stops, the line saying there is no direct route and the transfer
    // heading. The missing route is given as escaped plain text without a link, as there is no
    // line to show.
    EXPECT_EQ(GridRows().value(3), QStringLiteral("<p><A href=\"#M_1\"> <b>Автобус №1 &lt;Центр &amp; &quot;Вокзал&quot;&gt;</b></a></p>"
                                                  "<p> остановка пересадки: <A href=\"#O_2\"> <b>Рынок</B></a></p>"
                                                  "<p>на маршрут: &lt;маршрут не найден&gt;</p><p></p>"));
}

TEST_F(Transport, RouteLinksShowOnlyThatLineAndStopLinksMoveThere) {
    // A number with a letter after it and a route that does not exist are both ignored: the
    // selected route keeps its initial -1.
    panel->AnchorClick(QStringLiteral("#M_2x"));
    panel->AnchorClick(QStringLiteral("#M_7"));
    EXPECT_EQ(host->selectedRoute, -1);
    // The link carries the route's ID and the host receives the line's: 2 becomes 5002.
    panel->AnchorClick(QStringLiteral("#M_2"));
    EXPECT_EQ(host->selectedRoute, 5002);
    // The line runs from 3000 to 4000, so its middle is 3500. The scale may be below findScale but
    // not above it.
    EXPECT_FLOAT_EQ(host->broughtTo.x, 3500);
    EXPECT_LE(host->broughtTo.scale, host->findScale);
    EXPECT_TRUE(host->blinking.empty());
    // The route list's button and Enter choose the line the same way.
    panel->Marshrut->setCurrentIndex(0);
    // The first item is the bus route, and its data, 5001, is what the host gets.
    QTest::mouseClick(panel->TeEffectSpeedButton1, Qt::LeftButton);
    EXPECT_EQ(host->selectedRoute, 5001);
    panel->AnchorClick(QStringLiteral("#O_3"));
    EXPECT_FLOAT_EQ(host->broughtTo.x, 3000);
}

TEST_F(Transport, StopsShownBlinkAndStopsPickedFollowTheMode) {
    panel->SelectStop(panel->EndStop, 2);
    QTest::mouseClick(panel->TeEffectSpeedButton3, Qt::LeftButton);
    // Blinking objects are given by their index in the map, not by ID, hence the lookup.
    const int32_t index = host->karta.Map().FindByID(2, false);
    EXPECT_EQ(host->blinking, std::vector<int32_t>{index});
    EXPECT_DOUBLE_EQ(host->broughtTo.scale, host->findScale);

    // The panel begins in start mode, so a picked stop goes to the first field.
    panel->StopPicked(3);
    EXPECT_EQ(panel->ChosenStop(panel->FirstStop), 3);
    // The stop's card replaces what the grid held and is one row with every named route through
    // the stop, here both.
    EXPECT_EQ(GridRows(), QStringList{"<p><b>Остановка:Парк</b></p>"
                                      "<A href=\"#M_1\"><p><b>Автобус №1 &lt;Центр &amp; &quot;Вокзал&quot;&gt;</b></p>"
                                      "<A href=\"#M_2\"><p><b>Трамвай №2</b></p>"});
    // This switches to the end stop. The next pick goes there and leaves stop 3 in the first
    // field.
    QTest::mouseClick(panel->Image6, Qt::LeftButton);
    EXPECT_FALSE(panel->StartMode());
    panel->StopPicked(1);
    EXPECT_EQ(panel->ChosenStop(panel->EndStop), 1);
    EXPECT_EQ(panel->ChosenStop(panel->FirstStop), 3);
    // A stop that is not in the list also takes away the earlier choice: the end stop goes from 1
    // to -1 and the search is disabled again.
    panel->SelectStop(panel->EndStop, 42);
    EXPECT_EQ(panel->ChosenStop(panel->EndStop), -1);
    EXPECT_FALSE(panel->SearchButton->isEnabled());
}

TEST_F(Transport, TypingAStopNameChoosesItAndThePromptGoesOnEntry) {
    QLineEdit* edit = panel->FirstStop->lineEdit();
    // The focus event is sent by hand because the panel is not shown, and a hidden widget gets no
    // focus of its own.
    QFocusEvent entered(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(panel->FirstStop, &entered);
    EXPECT_TRUE(edit->text().isEmpty());
    edit->insert(QStringLiteral("рынок"));  // any case
    EXPECT_EQ(panel->ChosenStop(panel->FirstStop), 2);
    EXPECT_FALSE(panel->SearchButton->isEnabled());
    // The stop typed into the first field counts as chosen just like one set by SelectStop, so
    // this second stop is enough to enable the search.
    panel->SelectStop(panel->EndStop, 1);
    EXPECT_TRUE(panel->SearchButton->isEnabled());
    // Enter shows the typed stop, Escape empties the field.
    QTest::keyClick(panel->FirstStop, Qt::Key_Return);
    EXPECT_EQ(host->blinking, std::vector<int32_t>{host->karta.Map().FindByID(2, false)});
    QTest::keyClick(panel->FirstStop, Qt::Key_Escape);
    EXPECT_EQ(panel->ChosenStop(panel->FirstStop), -1);
    EXPECT_FALSE(panel->SearchButton->isEnabled());
}

TEST_F(Transport, TheStopNearestAnAddressIsChosenAndAnUnknownAddressChangesNothing) {
    QString street = QStringLiteral("MIRA"), house = QStringLiteral("1");
    panel->OnAskAddress = [&](QString& s, QString& h) { return s = street, h = house, true; };
    QTest::mouseClick(panel->Image7, Qt::LeftButton);
    EXPECT_EQ(panel->ChosenStop(panel->EndStop), 4);
    house = QStringLiteral("77");
    QTest::mouseClick(panel->Image4, Qt::LeftButton);
    EXPECT_EQ(panel->FirstStop->currentText(), TFrameTransport::FirstStopText());
}

TEST_F(Transport, TheFirmCardsNearestStopBecomesTheEndStopAndBothBlink) {
    TFrameFirm firms(*host, *host, *host, *host);
    firms.AnchorClick(QStringLiteral("#N_:MIRA:1"));  // nothing listed yet: nothing to act on
    EXPECT_TRUE(host->endStops.empty());
    dm->ResultIDs.Assign({1});
    (*dm)["MainTable"].SetFilter(QString());
    (*dm)["MainTable"].SetFiltered(true);
    firms.BuildFirmList(false);
    firms.AnchorClick(QStringLiteral("#N_:MIRA:1"));
    ASSERT_EQ(host->endStops, std::vector<int32_t>{4});
    TDataMap& map = host->karta.Map();
    const std::vector<int32_t> expected{map.ObjectCount() - 1, map.FindByID(4, false)};
    EXPECT_EQ(host->blinking, expected);
    EXPECT_EQ(host->flown, expected);
}

TEST(TransportHtml, AnUnclosedRouteLinkEndsWithItsParagraph) {
    // The stop card's route links are read by the grid one paragraph each.
    THtmlGrid grid;
    // Anchors are found by position, so the grid needs a size, must be shown and must have its
    // rows fitted before the cell is measured.
    grid.resize(300, 200);
    grid.AddRow(QStringLiteral("<p><b>Остановка:X</b></p><A href=\"#M_1\"><p><b>A</b></p><A href=\"#M_2\"><p><b>B</b></p>"));
    grid.show();
    QApplication::processEvents();
    grid.FitVisibleRows();
    const QRect cell = grid.visualRect(grid.model()->index(0, 0));
    QStringList found;
    // Goes down the cell in steps of 2 pixels near its left edge and notes each link when first
    // met, so the list is in order from top to bottom. If the first link ran on past its
    // paragraph, the second would not be found below it.
    for (int y = cell.top(); y < cell.bottom(); y += 2)
        if (const QString a = grid.AnchorAt({cell.left() + 6, y}); !a.isEmpty() && !found.contains(a)) found << a;
    EXPECT_EQ(found, (QStringList{"#M_1", "#M_2"}));
}

}  // namespace
}  // namespace urbis::directory
