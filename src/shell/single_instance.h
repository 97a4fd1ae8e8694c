// One copy per user, politely: the running copy listens on a local socket
// beside its lock file in the user's runtime folder; a second start asks it
// to bring its window forward and ends without a word.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

namespace urbis::shell {

// The running copy's socket, in the user's runtime folder beside the lock.
QString InstanceSocketPath();

// Asks the copy listening at `socketPath` to come forward; true once it
// answered that it did. Retries for `waitMs` (a copy that took its lock a
// moment ago may not listen yet).
bool AskRunningCopyToShow(const QString& socketPath, int waitMs = 3000);

// Shows `window` over the others: out of the taskbar if minimised, raised,
// given the focus; a modal dialog open over it comes along.
void BringForward(QWidget* window);

// The running copy's end: listens once the lock is its own, so that a socket
// left by a copy that crashed is removed safely (the lock says no one else
// uses it).
class TInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit TInstanceServer(QObject* parent = nullptr) : QObject(parent) {}
    // False (and the reason in ErrorText) when the socket cannot be made.
    bool Listen(const QString& socketPath);
    QString ErrorText() const { return m_server.errorString(); }
    // What a second start asks for; unset: nothing happens but the answer.
    std::function<void()> OnShowRequest;

private:
    QLocalServer m_server;
};

}  // namespace urbis::shell
