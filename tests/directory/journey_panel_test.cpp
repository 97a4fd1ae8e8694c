// «Как добраться»: places typed, chosen from the list or picked on the map;
// the journeys' rows and their legs; the chosen journey drawn over the map
// and the map fitted to it; a city without a timetable runs its routes'
// stops in their order along the route's line.
#include <QMouseEvent>
#include <QTest>

#include "directory/journey_panel.h"
#include "directory_fixture.h"
#include "fake_host.h"
#include "transport_map.h"
#include "map/model/categories.h"

namespace urbis::directory {
namespace {

using testing::FakeHost;

class Journeys : public testing::DirectoryFolder {
protected:
    void SetUp() override {
        DirectoryFolder::SetUp();
        // Route 1 lists the stop it shares with route 2 first, though it
        // reaches it last: its line tells the order.
        Main({"INSERT INTO TypeTransport(ID,Name) VALUES (1,'Автобус')",
              "INSERT INTO Transport(ID,Typ,Name,IdMap) VALUES (1,1,'№1',5001),(2,1,'№2',5002)",
              "INSERT INTO Stop(ID,Name) VALUES (1,'Площадь'),(2,'Рынок'),(3,'Парк'),(4,'Вокзал')",
              "INSERT INTO StopMarch(ID,LinkStop,March_ID) VALUES (1,3,1),(2,1,1),(3,2,1),(4,3,2),(5,4,2)",
              "INSERT INTO Street(ID,NAME) VALUES (7,'MIRA')"});
        Reopen();
        host = std::make_unique<FakeHost>(*dm);
        testing::PutTransportTown(host->karta.Map());
        panel = std::make_unique<TFrameJourneys>(*host, *host);
        panel->resize(320, 600);
        panel->Fill();
        panel->When->setDateTime(QDateTime(QDate(2024, 3, 4), QTime(8, 0)));
    }
    void TearDown() override {
        panel.reset();
        host.reset();
    }
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TFrameJourneys> panel;
};

TEST_F(Journeys, FromAStopToAnAddressTheRowsOpenTheirLegsDrawnOverTheFittedMap) {
    panel->show();
    EXPECT_FALSE(panel->Body->isVisible());  // folded until asked for
    QTest::mouseClick(panel->Toggle, Qt::LeftButton);
    EXPECT_TRUE(panel->Body->isVisible());
    ASSERT_EQ(panel->From->count(), 4);
    panel->From->setEditText(QStringLiteral("Площадь"));
    panel->To->setEditText(QStringLiteral("MIRA, 1"));
    ASSERT_TRUE(panel->Find()) << panel->Status->text().toStdString();
    ASSERT_EQ(panel->Journeys().size(), 1u);
    const transit::TJourney& j = panel->Journeys()[0];
    // Along route 1's line from Площадь to Парк, route 2 to Вокзал, a walk to the house.
    EXPECT_EQ(j.Rides, 2);
    ASSERT_EQ(j.Legs.size(), 3u);
    EXPECT_EQ(j.Legs[0].Route, 1);
    EXPECT_EQ(j.Legs[0].Arrive - j.Legs[0].Depart, 2 * 120);
    EXPECT_EQ(j.Legs[1].Route, 2);
    EXPECT_FALSE(j.Legs[2].Ride);
    ASSERT_EQ(panel->Results->topLevelItemCount(), 1);
    QTreeWidgetItem* row = panel->Results->topLevelItem(0);
    EXPECT_TRUE(row->text(0).contains(QStringLiteral("поездок: 2, пересадок: 1"))) << row->text(0).toStdString();
    ASSERT_EQ(row->childCount(), 3);
    EXPECT_TRUE(row->child(0)->text(0).contains(QStringLiteral("Автобус №1: Площадь → "))) << row->child(0)->text(0).toStdString();
    EXPECT_TRUE(row->child(2)->text(0).startsWith(QStringLiteral("Пешком 3 мин: Вокзал → MIRA, 1")))
        << row->child(2)->text(0).toStdString();

    // The first journey is shown: two rides in the routes' colour through their stops, a dashed walk.
    EXPECT_EQ(panel->ShownJourney(), 0);
    const auto& drawn = panel->DrawnLegs();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_TRUE(drawn[0].Ride);
    EXPECT_EQ(drawn[0].Points.size(), 3u);  // Площадь, Рынок, Парк
    EXPECT_FALSE(drawn[2].Ride);
    EXPECT_NEAR(drawn[2].Points.back().x(), 3925, 1);
    // The map is fitted to the journey: centred between its ends, the whole of it in view.
    EXPECT_NEAR(host->broughtTo.x, (1000 + 4000) / 2.0, 2);
    EXPECT_GT(host->broughtTo.scale, 0);
    EXPECT_LE(host->broughtTo.scale * (4000 - 1000) / 100, 800);
    // Painting over the map draws something where the ride runs.
    QImage picture(800, 600, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        panel->PaintJourney(p);
    }
    const QPointF middle = host->karta.ToClient({2000, 500});
    EXPECT_NE(picture.pixel(middle.toPoint()), QColor(Qt::white).rgb());

    // No journey chosen: nothing is drawn.
    panel->Results->setCurrentItem(nullptr);
    EXPECT_EQ(panel->ShownJourney(), -1);
    EXPECT_TRUE(panel->DrawnLegs().empty());
}

TEST_F(Journeys, APointPickedOnTheMapAndPlacesThatNameNothing) {
    panel->To->setEditText(QStringLiteral("Вокзал"));
    panel->PickOnMap(1);
    EXPECT_TRUE(panel->FromOnMap->isChecked());
    // A left press on the map sets the start there and ends the picking.
    const QPointF at = host->karta.ToClient({1000, 600});
    QMouseEvent press(QEvent::MouseButtonPress, at, host->karta.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host->karta, &press);
    EXPECT_FALSE(panel->FromOnMap->isChecked());
    EXPECT_EQ(panel->From->currentText(), QStringLiteral("Точка на карте"));
    ASSERT_TRUE(panel->Find());
    ASSERT_FALSE(panel->Journeys().empty());
    EXPECT_EQ(panel->Journeys()[0].Legs.front().From, -1);  // it starts with the walk from the point
    EXPECT_FALSE(panel->Journeys()[0].Legs.front().Ride);

    panel->From->setEditText(QStringLiteral("MIRA, 99"));
    EXPECT_FALSE(panel->Find());
    EXPECT_EQ(panel->Status->text(), QStringLiteral("Не найдено: MIRA, 99"));
    EXPECT_TRUE(panel->Journeys().empty());
    panel->From->setEditText(QString());
    EXPECT_FALSE(panel->Find());
    EXPECT_EQ(panel->Status->text(), QStringLiteral("Укажите, откуда ехать."));
}

}  // namespace
}  // namespace urbis::directory
