// One copy per user: a second start brings the running copy forward and ends
// with status 0; a copy that crashed blocks no new start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <signal.h>

#include "shell/single_instance.h"

namespace urbis::shell {
namespace {

class Instance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        m_env.insert("XDG_RUNTIME_DIR", m_dir.path());
        m_env.insert("XDG_DATA_HOME", m_dir.filePath("home"));
        m_env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    }
    QString Lock() const { return m_dir.filePath("urbis.lock"); }
    QString Socket() const { return m_dir.filePath("urbis.socket"); }
    void StartProgram(QProcess& p) {
        p.setProcessEnvironment(m_env);
        p.start(URBIS_PROGRAM, {});
        ASSERT_TRUE(p.waitForStarted());
    }
    // Waits with this process's events running (a server here must answer).
    static bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QTest::qWait(20);
        return done();
    }
    // The running copy listens: a connection is taken.
    bool Listening() const {
        QLocalSocket s;
        s.connectToServer(Socket());
        return s.waitForConnected(200);
    }
    static void Stop(QProcess& p) {
        if (p.state() == QProcess::NotRunning) return;
        p.kill();
        p.waitForFinished();
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

// A second start against a copy of ours that holds the lock: the copy's
// window comes forward once, the start ends quietly with 0. Against a copy
// that holds the lock and does not answer, it says so and still ends with 0.
TEST_F(Instance, ASecondStartAsksTheRunningCopyToComeForward) {
    const struct {
        const char* what;
        bool listening;
        int requests;
        bool complains;
    } cases[] = {
        {"the copy answers", true, 1, false},
        {"the copy is deaf", false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QLockFile lock(Lock());
        ASSERT_TRUE(lock.tryLock(0));
        QWidget window;
        window.showMinimized();
        TInstanceServer server;
        int requests = 0;
        server.OnShowRequest = [&] {
            ++requests;
            BringForward(&window);
        };
        if (c.listening) {
            ASSERT_TRUE(server.Listen(Socket())) << server.ErrorText().toStdString();
        }
        QProcess second;
        StartProgram(second);
        ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(requests, c.requests);
        const QString said = QString::fromUtf8(second.readAllStandardError());
        EXPECT_EQ(said.contains(QStringLiteral("Урбис уже запущен!")), c.complains) << said.toStdString();
        EXPECT_EQ(window.isMinimized(), !c.listening);
        EXPECT_TRUE(window.isVisible());
    }
}

// What is not a copy of this program gets no window and no answer.
TEST_F(Instance, AStrangeRequestIsDropped) {
    TInstanceServer server;
    int requests = 0;
    server.OnShowRequest = [&] { ++requests; };
    ASSERT_TRUE(server.Listen(Socket()));
    for (const QByteArray& junk : {QByteArray("open /etc/passwd\n"), QByteArray(200, 'x')}) {
        QLocalSocket s;
        s.connectToServer(Socket());
        ASSERT_TRUE(s.waitForConnected(1000));
        s.write(junk);
        s.flush();
        EXPECT_TRUE(WaitFor([&] { return s.state() == QLocalSocket::UnconnectedState; }, 5000));
        EXPECT_TRUE(s.readAll().isEmpty());
    }
    EXPECT_EQ(requests, 0);
}

// Two real starts, and a copy killed in the middle of its run: its lock and
// socket stay behind, and the next start runs all the same.
TEST_F(Instance, TwoStartsAndACrash) {
    QProcess first, second, third, fourth;
    auto stopAll = qScopeGuard([&] {
        for (QProcess* p : {&fourth, &third, &second, &first}) Stop(*p);
    });
    StartProgram(first);
    ASSERT_TRUE(WaitFor([&] { return Listening(); }));
    StartProgram(second);
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardError(), QByteArray());
    EXPECT_EQ(first.state(), QProcess::Running);

    // A crash: nothing is cleaned up.
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    first.waitForFinished();
    ASSERT_TRUE(QFile::exists(Lock()));
    ASSERT_TRUE(QFile::exists(Socket()));
    ASSERT_FALSE(Listening());
    StartProgram(third);
    ASSERT_TRUE(WaitFor([&] { return Listening() || third.state() == QProcess::NotRunning; }));
    EXPECT_EQ(third.state(), QProcess::Running) << third.readAllStandardError().toStdString();
    // And it is the one copy now.
    StartProgram(fourth);
    ASSERT_TRUE(WaitFor([&] { return fourth.state() == QProcess::NotRunning; }));
    EXPECT_EQ(fourth.exitCode(), 0);
    EXPECT_EQ(fourth.readAllStandardError(), QByteArray());
    EXPECT_EQ(third.state(), QProcess::Running);
}

}  // namespace
}  // namespace urbis::shell
