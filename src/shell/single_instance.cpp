#include "shell/single_instance.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include "shell/app_paths.h"

namespace urbis::shell {

namespace {
// One line each way: the request, and the answer once the window is forward.
constexpr char kShowRequest[] = "show\n";
constexpr char kShownAnswer[] = "shown\n";
}  // namespace

QString InstanceSocketPath() {
    return QFileInfo(InstanceLockPath()).dir().filePath(QStringLiteral("urbis.socket"));
}

bool AskRunningCopyToShow(const QString& socketPath, int waitMs) {
    QDeadlineTimer deadline(waitMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
            socket.write(kShowRequest);
            QByteArray answer;
            while (!answer.contains('\n') && !deadline.hasExpired() &&
                   socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1))))
                answer += socket.readAll();
            return answer == kShownAnswer;
        }
        // Not listening yet (or a socket left by a crash): try again shortly.
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

void BringForward(QWidget* window) {
    for (QWidget* w : {window, QApplication::activeModalWidget()}) {
        if (!w) continue;
        if (w->isMinimized()) w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        w->show();
        w->raise();
        w->activateWindow();
    }
}

bool TInstanceServer::Listen(const QString& socketPath) {
    // The lock is ours: whatever socket is there was left by a copy that ended.
    QLocalServer::removeServer(socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(socketPath)) return false;
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // A line at most: anything else is not a copy of this program.
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 64) socket->abort();
                    return;
                }
                if (socket->readLine(64) != kShowRequest) {
                    socket->abort();
                    return;
                }
                if (OnShowRequest) OnShowRequest();
                socket->write(kShownAnswer);
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

}  // namespace urbis::shell
