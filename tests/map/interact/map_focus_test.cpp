// The map focus: flights are animations that change only the view and leave
// the window answering input; blinks run for their time; input ends a flight.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include "map/interact/map_focus.h"
#include "map/interact/map_widget.h"
#include "widget_events.h"

namespace urbis {
namespace {

// A control over a row of houses far apart, and a focus whose time is the test's.
class FocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        TDataMap& map = karta.Map();
        for (int k = 0; k < 5; ++k) testing_support::AddRect(map, k * 5000.f, 0, k * 5000.f + 40, 40);
        map.InvalidateBuffer();
        karta.Interact.NoScroll = true;
        karta.resize(800, 600);
        karta.View().SetClientSize(800, 600);
        karta.View().FitRect(map.MinX(), map.MinY(), map.MaxX(), map.MaxY());
        focus.Now = [this] { return now; };
        focus.FindScale = 400;
        focus.SetFlightsOn(true);
        focus.SetFlySpeed(60);
    }
    TMapPoint Centre() { return karta.View().ViewCentre(); }
    // Frames until the flight lands; how many frames showed something new.
    int Land() {
        int frames = 0;
        while (focus.Flying() && frames < 10000) {
            now += TMapFocus::kFrameMilliseconds;
            focus.FlightFrame();
            ++frames;
        }
        return frames;
    }

    TMapWidget karta;
    TMapFocus focus{karta};
    int64_t now = 0;
};

TEST_F(FocusTest, AFlightIsAnAnimationOfTheViewAlone) {
    karta.Map().Options.UseGDIPlus = true;
    karta.Map().Options.mpNumberDom = true;
    bool heardStart = false, heardEnd = false;
    focus.OnFlying = [&](bool flying) { (flying ? heardStart : heardEnd) = true; };
    const double before = karta.View().Scale();
    focus.BringIntoView(20000, 20, 400);
    ASSERT_TRUE(focus.Flying()) << "BringIntoView returns at once";
    EXPECT_TRUE(heardStart);
    EXPECT_NEAR(karta.View().Scale(), before, before * 0.11) << "the first step only";

    // Frames are drawn fast and without house numbers; the map's options stay.
    std::vector<double> scales;
    while (focus.Flying()) {
        const TMapRenderSettings frame = karta.Painter().Settings();
        EXPECT_FALSE(frame.Options.UseGDIPlus);
        EXPECT_FALSE(frame.Options.mpNumberDom);
        EXPECT_TRUE(karta.Map().Options.UseGDIPlus);
        EXPECT_TRUE(karta.Map().Options.mpNumberDom);
        scales.push_back(karta.View().Scale());
        now += TMapFocus::kFrameMilliseconds;
        focus.FlightFrame();
        ASSERT_LT(scales.size(), 10000u);
    }
    EXPECT_GT(scales.size(), 10u) << "the flight takes frames, not one jump";
    EXPECT_TRUE(heardEnd);
    EXPECT_TRUE(karta.Painter().Settings().Options.UseGDIPlus) << "the landing is drawn in full";
    EXPECT_TRUE(karta.Painter().Settings().Options.mpNumberDom);
    EXPECT_DOUBLE_EQ(karta.View().Scale(), 400);
    EXPECT_NEAR(Centre().X, 20000, 0.5);
    EXPECT_NEAR(Centre().Y, 20, 0.5);
}

// A slow screen skips steps and lands as soon as a fast one: a step is due
// every kStepMilliseconds whatever the frames cost.
TEST_F(FocusTest, SlowFramesSkipStepsAndTheFlightKeepsItsLength) {
    const size_t steps = karta.View().FlightPlan(20000, 20, 400, 60).size();
    ASSERT_GT(steps, 20u);
    focus.BringIntoView(20000, 20, 400);
    now += static_cast<int64_t>(steps / 2) * TMapFocus::kStepMilliseconds;
    focus.FlightFrame();
    EXPECT_TRUE(focus.Flying());
    now += static_cast<int64_t>(steps) * TMapFocus::kStepMilliseconds;
    focus.FlightFrame();
    EXPECT_FALSE(focus.Flying());
    EXPECT_NEAR(Centre().X, 20000, 0.5);
}

TEST_F(FocusTest, InputDuringAFlightEndsItWhereItIs) {
    const std::function<void()> inputs[] = {
        [&] { QTest::mousePress(&karta, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300)); QTest::mouseRelease(&karta, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300)); },
        [&] { QTest::keyClick(&karta, Qt::Key_Shift); },
    };
    for (const auto& input : inputs) {
        karta.View().FitRect(karta.Map().MinX(), karta.Map().MinY(), karta.Map().MaxX(), karta.Map().MaxY());
        focus.BringIntoView(20000, 20, 400);
        now += 200;
        focus.FlightFrame();
        ASSERT_TRUE(focus.Flying());
        input();
        EXPECT_FALSE(focus.Flying());
        const TMapPoint stopped = Centre();
        now += 100000;
        focus.FlightFrame();
        EXPECT_EQ(Centre().X, stopped.X) << "nothing moves after the stop";
        EXPECT_GT(std::abs(Centre().X - 20000), 1.f);
    }
}

// The flight runs on the real event loop: events posted while it flies are
// handled while it flies, not after it.
TEST_F(FocusTest, TheWindowAnswersInputDuringARealFlight) {
    focus.Now = [clock = std::make_shared<QElapsedTimer>()] {
        if (!clock->isValid()) clock->start();
        return static_cast<int64_t>(clock->elapsed());
    };
    karta.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&karta));
    focus.BringIntoView(20000, 20, 400);
    ASSERT_TRUE(focus.Flying());
    int answered = 0, answeredFlying = 0;
    bool moveSeenFlying = false;
    const QPoint moveTo(123, 234);
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++answered;
        if (focus.Flying()) ++answeredFlying;
        // A mouse move posted as the system would post it; the control takes it in mid-flight.
        if (answered == 2)
            QCoreApplication::postEvent(&karta, new QMouseEvent(QEvent::MouseMove, QPointF(moveTo), karta.mapToGlobal(QPointF(moveTo)),
                                                                Qt::NoButton, Qt::NoButton, Qt::NoModifier));
        if (answered > 2 && karta.MousePosition() == moveTo && focus.Flying()) moveSeenFlying = true;
    });
    probe.start();
    QElapsedTimer limit;
    limit.start();
    while (focus.Flying() && limit.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    probe.stop();
    EXPECT_FALSE(focus.Flying());
    EXPECT_GT(answeredFlying, 3) << "timers ran during the flight";
    EXPECT_TRUE(moveSeenFlying) << "the mouse was followed during the flight";
    EXPECT_NEAR(Centre().X, 20000, 0.5);
}

TEST_F(FocusTest, FoundObjectsBlinkForTheirTimeFromTheLanding) {
    focus.BlinkSeconds = 2;
    focus.FlyToFound({4}, 400);
    ASSERT_TRUE(focus.Flying());
    focus.StartBlink({4});
    EXPECT_TRUE(karta.Search().BlinkList().empty()) << "blinks where the user can see it";
    Land();
    EXPECT_EQ(karta.Search().BlinkList(), std::vector<int32_t>{4});
    const bool phase = karta.Search().BlinkPhase();
    now += 750;
    focus.BlinkTick();
    EXPECT_NE(karta.Search().BlinkPhase(), phase);
    now += 1249;
    focus.BlinkTick();
    EXPECT_TRUE(focus.Blinking());
    now += 1;
    focus.BlinkTick();
    EXPECT_FALSE(focus.Blinking());

    // Without flights the blink starts at once; an empty list stops it.
    focus.SetFlightsOn(false);
    focus.StartBlink({1, 2});
    EXPECT_EQ(karta.Search().BlinkList(), (std::vector<int32_t>{1, 2}));
    focus.StartBlink({});
    EXPECT_FALSE(focus.Blinking());
}

TEST_F(FocusTest, ObjectsInSightAtAGoodScaleStayPut) {
    karta.View().MoveTo(500, 2020, 20);
    const TMapPoint before = Centre();
    focus.FlyToFound({0, 1}, 400);  // (20, 20) and (5020, 20): 1250 pixels apart at 500
    EXPECT_TRUE(focus.Flying()) << "one is out of sight";
    focus.StopFlight();
    karta.View().MoveTo(500, 20, 20);
    focus.FlyToFound({0}, 400);
    EXPECT_FALSE(focus.Flying());
    EXPECT_NE(Centre().X, before.X);
    EXPECT_EQ(Centre().X, 20);
}

TEST_F(FocusTest, ARectangleComesIntoViewAsLargeAsItFits) {
    focus.SetFlightsOn(false);
    focus.BringRectIntoView({0, 0, 800, 600}, 1000);
    EXPECT_DOUBLE_EQ(karta.View().Scale(), 100);
    EXPECT_NEAR(Centre().X, 400, 0.5);
    focus.BringRectIntoView({0, 0, 8, 6}, 1000);
    EXPECT_DOUBLE_EQ(karta.View().Scale(), 1000) << "held at the largest scale asked for";
}

}  // namespace
}  // namespace urbis
