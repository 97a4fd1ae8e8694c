// The report form's rules and the connection window's log, on Qt's
// offscreen platform, against a loopback server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "feedback/report_windows.h"
#include "feedback/test_server.h"

namespace urbis::feedback {
namespace {

using testing::TTestServer;

// Delivers the focus event straight to the widget and returns once it is handled, so the prompt
// logic runs whether or not the offscreen window is active. It changes no real keyboard focus.
// sendEvent takes no ownership, which is why the event can live on the stack.
void Focus(QWidget* widget, QEvent::Type type) {
    QFocusEvent event(type, Qt::TabFocusReason);
    QCoreApplication::sendEvent(widget, &event);
}

// A socket bound to an ephemeral loopback port (not listening yet: connections
// to it are refused), and its address; -1 when it cannot be had.
int BoundLoopbackSocket(sockaddr_in& address) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// Sets only the port and the two timeouts; the other fields keep the defaults of TReportServer.
// The long timeouts keep a slow machine from turning an answer into a timeout.
TReportServer Loopback(int port) {
    TReportServer server;
    server.port = port;
    server.connectTimeout = std::chrono::seconds(30);
    server.transferTimeout = std::chrono::seconds(60);
    return server;
}

TEST(SendBugForm, EditsTickTheirBoxAndKeepTheirPrompts) {
    TSendBugForm form;
    form.FirmName = "Кафе \"Уют\"";
    form.show();
    EXPECT_EQ(form.windowTitle(), "Сообщение об ошибке");
    for (int i = 0; i < ReportItemCount; ++i) {
        EXPECT_FALSE(form.Box(i)->isChecked());
        EXPECT_TRUE(form.Edit(i)->text().startsWith("Укажите правильн")) << i;
    }
    EXPECT_FALSE(form.Report().HasSomething());

    // Entering empties the prompt and ticks the box; leaving empty brings
    // the prompt back and keeps the tick, so the prompt is what is sent.
    Focus(form.Edit(0), QEvent::FocusIn);
    EXPECT_TRUE(form.Box(0)->isChecked());
    EXPECT_EQ(form.Edit(0)->text(), "");
    Focus(form.Edit(0), QEvent::FocusOut);
    EXPECT_EQ(form.Edit(0)->text(), "Укажите правильное название");
    EXPECT_TRUE(form.Box(0)->isChecked());

    Focus(form.Edit(3), QEvent::FocusIn);
    // setText replaces the prompt, so the next FocusIn meets text that is not the prompt and has
    // to leave it alone. Only an untouched prompt is emptied on entering.
    form.Edit(3)->setText("55-55-55");
    Focus(form.Edit(3), QEvent::FocusOut);
    Focus(form.Edit(3), QEvent::FocusIn);
    EXPECT_EQ(form.Edit(3)->text(), "55-55-55");
    form.Comment()->setPlainText("раз\nдва");

    TReportForm report = form.Report();
    EXPECT_EQ(report.firmName, "Кафе \"Уют\"");
    EXPECT_EQ(report.items[0], "Укажите правильное название");
    EXPECT_EQ(report.items[3], "55-55-55");
    // A box that was not ticked leaves its item unset, not set to its prompt. Items 0 and 3 were
    // entered and so are the two that carry text.
    for (int i : {1, 2, 4, 5}) EXPECT_FALSE(report.items[i]) << i;
    EXPECT_EQ(report.comment, "раз\nдва");

    // Showing again starts from a clean form.
    form.hide();
    form.show();
    EXPECT_FALSE(form.Report().HasSomething());
}

TEST(SendBugForm, AnEmptyFormIsRefusedWithAMessage) {
    TTestServer server([](const httplib::Request&, httplib::Response& response) {
        response.set_content("OK", "text/plain");
    });
    TSendBugForm form;
    form.Server = Loopback(server.Port());
    form.FirmName = "X";
    form.show();
    QString message;
    // Send blocks in the message box's own event loop, so the answer is queued beforehand and runs
    // inside that loop. Without accept the call would not return. If no message box is up, message
    // stays empty and the comparison below fails.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            message = box->text();
            box->accept();
        }
    });
    form.Send();
    EXPECT_EQ(message, "Заполните одно из полей для отправки запроса.");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(server.Seen().empty());
}

TEST(SendBugForm, ADeliveredReportClosesTheForm) {
    TTestServer server([](const httplib::Request&, httplib::Response& response) {
        response.set_content("OK", "text/plain");
    });
    TSendBugForm form;
    form.Server = Loopback(server.Port());
    form.FirmName = "Кафе & бар";
    // The form runs modally, as the card opens it: typed, sent, and the
    // connection window's «Готово» pressed once the report has gone.
    QTimer::singleShot(0, [&] {
        form.Comment()->setPlainText("Закрылись");
        QTimer::singleShot(0, &form, &TSendBugForm::Send);
    });
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (form.Connection()->isVisible() && form.Connection()->Button()->text() == "Готово")
            QTimer::singleShot(0, form.Connection()->Button(), &QPushButton::click);
    });
    done.start(20);
    QTimer::singleShot(60000, &form, [&] { form.Connection()->reject(); });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(server.Seen().size(), 1u);
    TReportForm expected;
    expected.firmName = "Кафе & бар";
    expected.comment = "Закрылись";
    // The form as typed, then the ID the form made for this report.
    const std::string body = server.Seen()[0].body, typed = EncodeReportForm(expected) + "&reportid=";
    ASSERT_EQ(body.substr(0, typed.size()), typed);
    EXPECT_EQ(body.size(), typed.size() + 32);
    EXPECT_TRUE(ValidReportId(body.substr(typed.size()))) << body;
}

TEST(SendDialogForm, TheLogTellsHowTheReportWent) {
    sockaddr_in address;
    const int closedSocket = BoundLoopbackSocket(address);
    ASSERT_GE(closedSocket, 0);

    const QString check = "Проверка соединения с интернет", online = "Соединение с интернет присутствует",
                  sending = "Отправляем запрос", failed = "Запрос не доставлен";
    struct Case {
        int status;
        const char* answer;
        bool refused;
        QStringList log;
        QString caption;
    } cases[] = {
        {200, "OK", false, {check, online, sending, "Запрос доставлен. Спасибо за помощь."}, "Готово"},
        {200, "OK\r\n", false, {check, online, sending, failed}, "Отмена"},
        {500, "OK", false, {check, online, sending, "Ошибка код: 500", failed}, "Отмена"},
        // Loopback needs no network: the server alone is missing, and named.
        {200, "OK", true, {check, QString("Сервер сообщений об ошибках недоступен: 127.0.0.1:%1").arg(ntohs(address.sin_port))}, "Отмена"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log.last().toStdString());
        TTestServer server([&](const httplib::Request&, httplib::Response& response) {
            response.status = c.status;
            response.set_content(c.answer, "text/plain");
        });
        TSendDialogForm window;
        window.SetReport(Loopback(c.refused ? ntohs(address.sin_port) : server.Port()), "sity=4&firmname=X&info=%0D%0A");
        window.show();
        EXPECT_EQ(window.windowTitle(), "Соединение");
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.LogLines().size() >= c.log.size(); }, 60000));
        QTest::qWait(0);
        EXPECT_EQ(window.LogLines(), c.log);
        EXPECT_EQ(window.Button()->text(), c.caption);
        EXPECT_EQ(window.Delivered(), c.caption == "Готово");
        window.Button()->click();
        EXPECT_EQ(window.result(), c.caption == "Готово" ? QDialog::Accepted : QDialog::Rejected);
    }
    close(closedSocket);
}

// A server whose connections are never answered (its queue full, so a
// new connection's handshake is dropped): the probe waits out its time
// while the window stays live; Cancel closes it at once, and the late
// answer neither logs nor sends anything.
TEST(SendDialogForm, TheWindowStaysLiveWhileTheProbeWaits) {
    sockaddr_in address;
    const int full = BoundLoopbackSocket(address);
    ASSERT_GE(full, 0);
    ASSERT_EQ(listen(full, 0), 0);
    std::vector<int> waiting;  // fill the queue that nobody accepts from
    for (int i = 0; i < 4; ++i) {
        int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(c, reinterpret_cast<sockaddr*>(&address), sizeof address);
        waiting.push_back(c);
    }
    TReportServer server = Loopback(ntohs(address.sin_port));
    server.connectTimeout = std::chrono::milliseconds(1500);
    {
        TSendDialogForm window;
        window.SetReport(server, "sity=4&firmname=X&info=%0D%0A");
        window.show();
        QTest::qWait(200);
        EXPECT_EQ(window.LogLines(), QStringList{"Проверка соединения с интернет"}) << "the probe is still waiting";
        window.Button()->click();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.result(), QDialog::Rejected);
        QTest::qWait(2500);  // the probe's time is out and its answer came back
        EXPECT_EQ(window.LogLines(), QStringList{"Проверка соединения с интернет"});
    }
    // A window gone before the probe answers is not reached by it.
    {
        TSendDialogForm window;
        window.SetReport(server, "sity=4&firmname=X&info=%0D%0A");
        window.show();
    }
    QTest::qWait(2000);
    for (int c : waiting) close(c);
    close(full);
}

}  // namespace
}  // namespace urbis::feedback
