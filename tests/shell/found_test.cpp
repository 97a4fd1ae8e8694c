// Showing found addresses, the flight to them, blinking, and the building
// card under the pick instrument.
#include <QTextDocument>

#include "program_fixture.h"

#include "directory/firm_list.h"
#include "directory/html_views.h"
#include "directory/transport_panel.h"
#include "map/model/cp1251.h"

namespace urbis::shell {
namespace {

// Tests compare the whole message list with this text, so any change of its wording in the program
// fails them.
const QString kApology = QStringLiteral("Приносим извинения! Адрес отсутствует на схеме.");

// Takes over the window's message callback and the focus's clock, so a test reads what the user
// would be told and decides itself when flights and blinks move on.
class Found : public testing::Program {
protected:
    void SetUp() override {
        Program::SetUp();
        ASSERT_TRUE(Start().DatabasesOpen);
        m_window->OnMessage = [this](const QString& text) { m_messages << text; };
        data::TProjectRecord p = m_window->Project();
        // One second of blinking: the half and the end that Pass steps through are counted from
        // this.
        p.TimeBlink = 1;
        m_window->SetProject(p);
        // The focus's time is the test's: flights and blinks go on when it says.
        m_window->Focus().Now = [this] { return m_now; };
    }
    // Time passes frame by frame until a flight under way lands.
    void Land() {
        // The clock moves before each frame, so every frame sees a later time. The cap of 10000
        // frames ends the loop if a flight never lands, and the checks after it fail instead of
        // the test hanging. With no flight under way the body never runs.
        for (int frames = 0; m_window->Flying() && frames < 10000; ++frames) {
            m_now += TMapFocus::kFrameMilliseconds;
            m_window->Focus().FlightFrame();
        }
    }
    // Time passes; the blink's period timer fires.
    void Pass(int64_t milliseconds) {
        m_now += milliseconds;
        m_window->Focus().BlinkTick();
    }
    int64_t m_now = 0;
    // Returns an index into the map's objects, not an ID, and negative when nothing matches. The
    // street goes in as cp1251, the number as plain text.
    int32_t House(int number) {
        return Karta().Search().FindAddress(-1, {}, cp1251::FromUtf8("улица Мира"), std::to_string(number));
    }
    // Takes corners 0 and 2 as opposite ones and returns their midpoint: (10, 20) and (30, 60)
    // give (20, 40).
    TMapPoint CentreOf(int32_t index) {
        const auto& b = BoundsCorners(Karta().Map().Object(index));
        return {(b[0].X + b[2].X) / 2, (b[0].Y + b[2].Y) / 2};
    }
    // Only the centre counts, rounded to a whole pixel: a building cut by the edge of the view is
    // still in sight while its middle is inside.
    bool InSight(int32_t index) {
        const QPointF at = Karta().ToClient(CentreOf(index));
        return Karta().rect().contains(at.toPoint());
    }
    QStringList m_messages;
};

TEST_F(Found, AnAddressTheMapLacksIsApologisedForAndTheMapStays) {
    // Four ways to miss: empty fields, only blanks, a known street without that house, and an
    // unknown street.
    for (const auto& [street, house] : {std::pair{"", ""}, std::pair{"  ", " "}, std::pair{"улица Мира", "999"},
                                       std::pair{"Нет такой", "1"}}) {
        const TMapPoint before = Centre();
        const double scale = Scale();
        // Without this the second pair would find two apologies in the list and fail the
        // comparison below.
        m_messages.clear();
        m_window->ShowAddress({}, QString::fromUtf8(street), QString::fromUtf8(house));
        EXPECT_EQ(m_messages, QStringList{kApology}) << street << " " << house;
        EXPECT_EQ(Centre().X, before.X);
        EXPECT_EQ(Scale(), scale);
        EXPECT_TRUE(Karta().Search().BlinkList().empty());
    }
}

TEST_F(Found, ShownAddressComesIntoSightSelectedAndBlinksForTheBlinkTime) {
    // Both ways must end in the same state. Each pass first goes back to the map's minimum corner
    // at 0.3 of the find scale, so the second cannot pass on what the first left behind.
    for (bool fly : {false, true}) {
        SCOPED_TRACE(fly ? "flying" : "jumping");
        m_window->SetFlight(fly, 60);
        // Far out, the map too small to see a house.
        Karta().CentreOn(Karta().Map().MinX(), Karta().Map().MinY(), m_window->Project().FindScale * 0.3);
        const int32_t house = House(11);
        ASSERT_GE(house, 0);
        m_window->ShowAddress(QStringLiteral("Тестоград"), QStringLiteral("улица Мира"), QStringLiteral("11"));
        EXPECT_TRUE(m_messages.isEmpty());
        // A flight is under way when ShowAddress returns; it lands once its time has passed.
        EXPECT_EQ(m_window->Flying(), fly);
        EXPECT_EQ(m_window->CityStyle().State.Flying, fly) << "texts wait while it flies";
        EXPECT_EQ(Karta().Search().BlinkList().empty(), fly) << "the blink starts on arrival";
        // Does nothing in the jumping pass, where the map has already arrived.
        Land();
        EXPECT_TRUE(InSight(house));
        EXPECT_FALSE(m_window->Flying());
        EXPECT_TRUE(Karta().Map().BufferValid());
        EXPECT_EQ(Karta().Map().CurrentIndex(), house);
        EXPECT_EQ(Karta().Search().BlinkList(), std::vector<int32_t>{house});
        EXPECT_FALSE(m_window->CityStyle().State.Flying);
        // A flight lands at the find scale but not below 2: a find scale of 1.5 would give 2, one
        // of 3 stays 3. The jump's scale is not checked here.
        if (fly) { EXPECT_NEAR(Scale(), std::max(m_window->Project().FindScale, 2.0), 1e-6); }
        Pass(500);
        EXPECT_EQ(Karta().Search().BlinkList(), std::vector<int32_t>{house}) << "half the blink time";
        // 500 + 501 = 1001 ms, just past the one second set in SetUp.
        Pass(501);
        EXPECT_TRUE(Karta().Search().BlinkList().empty()) << "the blink time is up";
    }
}

TEST_F(Found, ObjectsAlreadyInSightAtAGoodScaleDoNotMoveTheMap) {
    m_window->SetFlight(true, 60);
    const int32_t house = House(6);
    const TMapPoint c = CentreOf(house);
    Karta().CentreOn(c.X, c.Y, m_window->Project().FindScale);
    const TMapPoint before = Centre();
    // Asks for twice the present scale, yet the house is already visible at a good one, so the
    // centre must stay exactly equal.
    m_window->FlyToFound({house}, m_window->Project().FindScale * 2);
    EXPECT_EQ(Centre().X, before.X);
    EXPECT_EQ(Centre().Y, before.Y);
    // One outside the view (less its margin) moves it to the group's middle.
    const int32_t far = House(16);
    Karta().CentreOn(CentreOf(House(1)).X, CentreOf(House(1)).Y, m_window->Project().FindScale * 4);
    // Guards the premise: if house 16 were visible already, the last check would prove nothing
    // about the move.
    ASSERT_FALSE(InSight(far));
    m_window->FlyToFound({far}, m_window->Project().FindScale * 4);
    Land();
    EXPECT_TRUE(InSight(far));
}

TEST_F(Found, PickingABuildingShowsItsCardUntilTheMouseLeavesIt) {
    // With jumps instead of flights, the address link's result can be checked at once, without
    // Land.
    m_window->SetFlight(false, 60);
    const int32_t house = House(6);
    const TMapPoint c = CentreOf(house);
    Karta().CentreOn(c.X, c.Y, m_window->Project().FindScale * 2);
    m_window->ChooseInstrument(iPick);
    const QPoint at = Karta().ToClient(c).toPoint();
    Move(&Karta(), at, Qt::NoButton);
    QTest::mousePress(&Karta(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&Karta(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(m_window->CardShown());
    const QString card = m_window->BuildingCard().text();
    // The street as the directory spells it, its type said once.
    QTextDocument shown;
    // Reading the card as plain text keeps tags between the words from breaking the searches. They
    // are case-sensitive, so the capitals looked for below do not match the «улица» of the
    // address.
    shown.setHtml(card);
    const QString read = shown.toPlainText();
    EXPECT_TRUE(read.contains(QStringLiteral("Адрес: улица Мира, 6"))) << read.toStdString();
    EXPECT_FALSE(read.contains(QStringLiteral("ул. "))) << read.toStdString();
    EXPECT_FALSE(read.contains(QStringLiteral("УЛИЦА"))) << read.toStdString();
    EXPECT_TRUE(card.contains(QStringLiteral("Этажей:"))) << card.toStdString();
    EXPECT_EQ(m_window->CityStyle().State.SelectedHouse, "6");
    // Back to picking after the release.
    EXPECT_EQ(Karta().Instrument(), iPick);

    // Its address link shows the building.
    emit m_window->BuildingCard().linkActivated(QStringLiteral("#A_:УЛИЦА%20МИРА:6"));
    EXPECT_FALSE(m_window->CardShown());
    // The link spells the street in capitals with an encoded space, and must still find the same
    // house.
    EXPECT_EQ(Karta().Search().BlinkList(), std::vector<int32_t>{house});

    // Reuses the pixel computed before the link was followed, so showing the building must leave
    // it under that point.
    QTest::mousePress(&Karta(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&Karta(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(m_window->CardShown());
    // Off the building the card goes.
    const QPoint gap = Karta().ToClient({c.X, CentreOf(House(2)).Y + (CentreOf(House(6)).Y - CentreOf(House(2)).Y) / 2}).toPoint();
    // The gap has house 6's X and a Y halfway between the centres of houses 2 and 6. Moving there
    // is enough to hide the card; no click is needed.
    Move(&Karta(), gap, Qt::NoButton);
    EXPECT_FALSE(m_window->CardShown());
}

}  // namespace
}  // namespace urbis::shell

namespace urbis::shell {
namespace {

class Directory : public testing::Program {
protected:
    void SetUp() override {
        Program::SetUp();
        ASSERT_TRUE(Start().DatabasesOpen);
    }
};

TEST_F(Directory, ACategorysFirmsAreListedAndMarkedOnTheMap) {
    // The cafe's category.
    const int32_t cafes = data::testing::SqlValue(MainDatabase(), "SELECT KATEG FROM Tovar").toInt();
    m_window->SetFlight(false, 60);
    m_window->ShowCategoryFirms(true, cafes);
    // Called directly, so the markers are on the map before they are counted.
    m_window->FirmList().RenewMarkers();
    ASSERT_EQ(m_window->FirmList().FirmCount(), 1);
    int markers = 0;
    TMapPoint at{};
    for (const auto& rec : Karta().Map().Objects())
        if (rec.Kind == cZametka && rec.Category == category::kFirmBuilding) ++markers, at = {BoundsCorners(rec)[0].X, BoundsCorners(rec)[0].Y};
    // Exactly one, so the position kept by the loop is certainly this marker's.
    ASSERT_EQ(markers, 1);
    EXPECT_TRUE(m_window->FirmList().MarkersShown());
    // The red pin is drawn where the marker stands.
    const QImage picture = Karta().grab().toImage();
    // Widget coordinates index the grabbed image directly, which holds at a device pixel ratio of
    // 1.
    const QPoint p = Karta().ToClient(at).toPoint();
    int red = 0;
    for (int y = p.y() - 16; y <= p.y() + 16; ++y)
        for (int x = p.x() - 16; x <= p.x() + 16; ++x) {
            // Each pixel of the 33 by 33 square adds 1 or 0: (200, 40, 40) counts as red, (200,
            // 120, 40) does not.
            const QColor c = picture.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_GT(red, 10);
}

}  // namespace
}  // namespace urbis::shell

namespace urbis::shell {
namespace {

class Transport : public testing::Program {
protected:
    void SetUp() override {
        Program::SetUp();
        ASSERT_TRUE(Start().DatabasesOpen);
        m_window->SetFlight(false, 60);
    }
    // The map ID stored with the list's item of that name, or -1 when the list lacks it.
    int32_t Stop(const char* name) {
        auto& list = *m_window->Transport().FirstStop;
        const int item = list.findText(QString::fromUtf8(name));
        return item < 0 ? -1 : list.itemData(item).toInt();
    }
    // A click with the pick instrument on the middle of a map object.
    void Pick(int32_t id) {
        // Callers pass an ID, which must become an index before the object can be read.
        const int32_t index = Karta().Map().FindByID(id, false);
        // A failure here leaves only Pick; the calling test runs on.
        ASSERT_GE(index, 0);
        const auto& b = BoundsCorners(Karta().Map().Object(index));
        const TMapPoint c{(b[0].X + b[2].X) / 2, (b[0].Y + b[2].Y) / 2};
        // Centring comes before ToClient, since the pixel depends on the view.
        Karta().CentreOn(c.X, c.Y, m_window->Project().FindScale * 2);
        m_window->ChooseInstrument(iPick);
        const QPoint at = Karta().ToClient(c).toPoint();
        Move(&Karta(), at, Qt::NoButton);
        QTest::mousePress(&Karta(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(&Karta(), Qt::LeftButton, Qt::NoModifier, at);
    }
    bool LineVisible(int32_t index) {
        // Starts as true, so an object the filter leaves alone counts as drawn.
        bool visible = true;
        m_window->CityStyle().Filter(Karta().Map().Object(index), visible);
        return visible;
    }
};

TEST_F(Transport, TheChosenRouteAloneIsDrawnUntilTheSectionChanges) {
    directory::TFrameTransport& panel = m_window->Transport();
    ASSERT_EQ(panel.Marshrut->count(), 1);
    int32_t line = -1;
    for (int32_t i = 0; i < Karta().Map().ObjectCount(); ++i)
        if (Karta().Map().Object(i).Category == category::kRouteLine) line = i;
    ASSERT_GE(line, 0);
    // The line is hidden until a route is chosen, so its showing later comes from the button.
    EXPECT_FALSE(LineVisible(line));
    m_window->SetSection(2);
    panel.Marshrut->setCurrentIndex(0);
    QTest::mouseClick(panel.TeEffectSpeedButton1, Qt::LeftButton);
    EXPECT_EQ(m_window->SelectedRouteMapID(), Karta().Map().Object(line).ID);
    EXPECT_TRUE(LineVisible(line));
    m_window->SetSection(0);
    EXPECT_FALSE(LineVisible(line));
}

TEST_F(Transport, StopsPickedOnTheMapBecomeTheStartAndTheEndByTheMode) {
    directory::TFrameTransport& panel = m_window->Transport();
    const int32_t west = Stop("Западная"), east = Stop("Восточная");
    ASSERT_GE(west, 0);
    ASSERT_GE(east, 0);
    // The first pick fills the start and also brings up the transport section, which nothing here
    // opened.
    Pick(east);
    EXPECT_EQ(m_window->ActiveSection(), 2);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.ChosenStop(panel.FirstStop), east);
    EXPECT_TRUE(panel.TransportGrid().Rows().Row(0).Html.startsWith(QStringLiteral("<p><b>Остановка:Восточная</b></p>")));
    // Switches the mode: the next pick fills the end stop and not the start.
    QTest::mouseClick(panel.Image6, Qt::LeftButton);
    Pick(west);
    EXPECT_EQ(panel.ChosenStop(panel.EndStop), west);
    ASSERT_TRUE(panel.SearchButton->isEnabled());
    QTest::mouseClick(panel.SearchButton, Qt::LeftButton);
    // The one route of the test city joins the two stops, here asked for from east to west.
    EXPECT_EQ(panel.Trips().DirectRoutes.size(), 1u);
}

}  // namespace
}  // namespace urbis::shell
