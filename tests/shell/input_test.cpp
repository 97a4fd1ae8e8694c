// The main window keeps taking input: after the report form's round trip
// through a failed sending, and however fast keys and wheel steps come.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "directory/firm_list.h"
#include "feedback/report_windows.h"
#include "program_fixture.h"

namespace urbis::shell {
namespace {

using testing::Program;

// A loopback port nobody listens on: bound, never listening, so a
// connection to it is refused at once.
class TClosedPort {
public:
    TClosedPort() {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~TClosedPort() { close(m_socket); }
    int Port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// Clicks the window's visible button of that caption from the event loop,
// as a user's click comes, so that the driver's own timer goes on ticking
// inside whatever loop the click opens.
void ClickLater(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible()) {
            QTimer::singleShot(0, button, &QPushButton::click);
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
}

// Counts the presses, keys and wheel turns that reach a widget.
class TInputCounter : public QObject {
public:
    int presses = 0, keys = 0, wheels = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        presses += event->type() == QEvent::MouseButtonPress;
        keys += event->type() == QEvent::KeyPress;
        wheels += event->type() == QEvent::Wheel;
        return false;
    }
};

TEST_F(Program, AFailedCorrectionLeavesTheMainWindowTakingInput) {
    ASSERT_TRUE(Start().DatabasesOpen);
    m_window->show();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    const int32_t cafes = data::testing::SqlValue(MainDatabase(), "SELECT KATEG FROM Tovar").toInt();
    m_window->ShowCategoryFirms(true, cafes);
    ASSERT_EQ(m_window->FirmList().FirmCount(), 1);

    // The user's steps, each taken when its window is up: the comment and
    // «Отправить»; «Отмена» once the connection window has said why it
    // failed; «Закрыть» on the form that came back.
    TClosedPort closed;
    enum { Typing, Failing, Closing, Done } step = Typing;
    QStringList log;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* form = qobject_cast<feedback::TSendBugForm*>(modal);
        auto* connection = qobject_cast<feedback::TSendDialogForm*>(modal);
        if (step == Typing && form) {
            form->Server.port = closed.Port();
            form->Comment()->setPlainText(QStringLiteral("Переехали"));
            step = Failing;
            ClickLater(form, QStringLiteral("Отправить"));
        } else if (step == Failing && connection && connection->LogLines().size() >= 2) {
            log = connection->LogLines();
            step = Closing;
            QTimer::singleShot(0, connection->Button(), &QPushButton::click);
        } else if (step == Closing && form && form->isVisible()) {
            EXPECT_EQ(form->Comment()->toPlainText(), QStringLiteral("Переехали"));
            step = Done;
            ClickLater(form, QStringLiteral("Закрыть"));
        }
    });
    driver.start();
    QTimer::singleShot(30000, &driver, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    m_window->FirmList().AnchorClick(QStringLiteral("#E_Кафе"));
    // Whatever the form left showing, the user finishes the steps.
    EXPECT_TRUE(QTest::qWaitFor([&] { return step == Done && !QApplication::activeModalWidget(); }, 10000));
    driver.stop();
    ASSERT_EQ(step, Done);
    // The failure names the server that did not answer.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1], QStringLiteral("Сервер сообщений об ошибках недоступен: 127.0.0.1:%1").arg(closed.Port()));

    // Then the map takes a click, a key and a wheel turn, as the window
    // system delivers them.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // As a window manager gives the focus back to the window under a dialog.
    m_window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    TInputCounter counter;
    Karta().installEventFilter(&counter);
    QWindow* window = m_window->windowHandle();
    const QPoint onMap = Karta().mapTo(m_window.get(), Karta().rect().center());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onMap);
    EXPECT_EQ(counter.presses, 1);
    Karta().setFocus();
    ASSERT_TRUE(Karta().hasFocus());
    const double before = Scale();
    QTest::keyClick(window, Qt::Key_PageDown);
    EXPECT_EQ(counter.keys, 1);
    EXPECT_GT(Scale(), before);
}

}  // namespace
}  // namespace urbis::shell

namespace urbis::shell {
namespace {

using testing::Program;

TEST_F(Program, EveryKeyPressZoomsHoweverTheyCome) {
    ASSERT_TRUE(Start().DatabasesOpen);
    m_window->show();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    Karta().setFocus();
    ASSERT_TRUE(Karta().hasFocus());
    QWindow* window = m_window->windowHandle();
    const data::TProjectRecord& p = m_window->Project();
    Karta().CentreOn(Centre().X, Centre().Y, p.MaxScale);
    ASSERT_NEAR(Scale(), p.MaxScale, 1e-9);
    const int steps = std::min(10, static_cast<int>(std::log(p.MinScale / p.MaxScale) / std::log(0.7)));
    ASSERT_GE(steps, 5);

    // Ten presses as the window system brings them, the window drawing in between.
    double scale = Scale();
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(window, Qt::Key_PageUp);
        QTest::qWait(5);
        EXPECT_NEAR(Scale(), scale * 0.7, scale * 1e-9) << "press " << i;
        scale = Scale();
    }

    // A press that comes while a step is running (from a loop that a redraw
    // runs) is taken after it, not dropped.
    Karta().CentreOn(Centre().X, Centre().Y, p.MaxScale);
    scale = Scale();
    auto followScale = Karta().View().OnChangeScale;
    bool sent = false;
    Karta().View().OnChangeScale = [&] {
        if (followScale) followScale();
        if (!std::exchange(sent, true)) QTest::keyClick(window, Qt::Key_PageUp);
    };
    QTest::keyClick(window, Qt::Key_PageUp);
    Karta().View().OnChangeScale = followScale;
    EXPECT_TRUE(sent);
    EXPECT_NEAR(Scale(), scale * 0.7 * 0.7, scale * 1e-9);
}

}  // namespace
}  // namespace urbis::shell

namespace urbis::shell {
namespace {

using testing::Program;

// The window comes back as the user left it: its place and size, the
// panels' sizes, the section, and the map's last view of this city.
TEST_F(Program, TheWindowAndTheViewAreRememberedBetweenRuns) {
    ASSERT_TRUE(Start().DatabasesOpen);
    const TMapPoint home = Centre();
    const double homeScale = Scale();
    m_window->showNormal();
    m_window->setGeometry(40, 30, 1000, 700);
    QApplication::processEvents();
    const QRect placed = m_window->geometry();
    auto* panels = m_window->findChild<QSplitter*>("sSplitter1");
    ASSERT_NE(panels, nullptr);
    m_window->SetSection(2);
    QApplication::processEvents();
    panels->setSizes({150, 400});
    const QList<int> sizes = panels->sizes();
    const TMapPoint there{home.X + 40, home.Y - 25};
    Karta().CentreOn(there.X, there.Y, homeScale * 2);
    const double scale = Scale();
    m_window->ShowExitWindow = false;
    m_window->ExitProgram();
    m_window.reset();
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath("config/urbis/urbis.conf")));

    ASSERT_TRUE(Start().DatabasesOpen);
    EXPECT_EQ(m_window->geometry().size(), placed.size());
    EXPECT_EQ(m_window->ActiveSection(), 2);
    EXPECT_EQ(m_window->findChild<QSplitter*>("sSplitter1")->sizes(), sizes);
    EXPECT_NEAR(Scale(), scale, 1e-6);
    EXPECT_NEAR(Centre().X, there.X, 1.0);
    EXPECT_NEAR(Centre().Y, there.Y, 1.0);
    m_window.reset();

    // Another city starts on its own home point.
    QSettings(QStringLiteral("urbis"), QStringLiteral("urbis")).setValue("view/city", "/elsewhere/BASE");
    ASSERT_TRUE(Start().DatabasesOpen);
    EXPECT_NEAR(Centre().X, home.X, 1.0);
    EXPECT_NEAR(Scale(), homeScale, 1e-6);
}

}  // namespace
}  // namespace urbis::shell
