#include "shell/headless.h"

#include <QStandardPaths>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

namespace urbis::shell {

bool NoDisplay() {
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

std::unique_ptr<THeadlessDisplay> THeadlessDisplay::Start(int vncPort) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString x11vnc = QStandardPaths::findExecutable(QStringLiteral("x11vnc"));
    if (xvfb.isEmpty() || x11vnc.isEmpty()) {
        std::fprintf(stderr, "urbis: нет экрана, а для виртуального не хватает программ Xvfb и x11vnc\n"
                             "(пакеты Debian xvfb и x11vnc)\n");
        return nullptr;
    }
    auto d = std::unique_ptr<THeadlessDisplay>(new THeadlessDisplay);
    // The display and its VNC server end with the program, however it ends.
    for (QProcess* p : {&d->m_xvfb, &d->m_vnc})
        p->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Xvfb picks a free display number and writes it to its standard output.
    d->m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
    QByteArray number;
    while (d->m_xvfb.waitForReadyRead(10000)) {
        number += d->m_xvfb.readAllStandardOutput();
        if (number.contains('\n')) break;
    }
    number = number.trimmed();
    if (number.isEmpty()) {
        std::fprintf(stderr, "urbis: нет экрана, а виртуальный не запустился\n(Xvfb did not start)\n");
        return nullptr;
    }
    const QString display = QStringLiteral(":") + QString::fromLatin1(number);
    d->m_vnc.start(x11vnc, {QStringLiteral("-display"), display, QStringLiteral("-localhost"), QStringLiteral("-rfbport"),
                            QString::number(vncPort), QStringLiteral("-forever"), QStringLiteral("-shared"),
                            QStringLiteral("-nopw"), QStringLiteral("-quiet")});
    // A VNC server that cannot listen (the port is taken) ends at once.
    if (!d->m_vnc.waitForStarted(5000) || d->m_vnc.waitForFinished(1000)) {
        std::fprintf(stderr, "urbis: there is no display, and the VNC server could not listen on 127.0.0.1:%d\n",
                     vncPort);
        return nullptr;
    }
    qputenv("DISPLAY", display.toLatin1());
    std::fprintf(stderr, "urbis: there is no display; the program runs on a virtual one, "
                         "open it with a VNC viewer at 127.0.0.1:%d\n", vncPort);
    return d;
}

THeadlessDisplay::~THeadlessDisplay() {
    for (QProcess* p : {&m_vnc, &m_xvfb}) {
        p->terminate();
        if (!p->waitForFinished(2000)) p->kill();
    }
}

}  // namespace urbis::shell
