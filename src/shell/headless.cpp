#include "shell/headless.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

namespace urbis::shell {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder also needs the execute right, without which its owner could not reach the files inside.
constexpr QFileDevice::Permissions kOwnerOnlyFolder = kOwnerOnly | QFileDevice::ExeOwner;

// The owner's rights as Qt reports them, without the current user's copies.
QFileDevice::Permissions Rights(const QString& path) {
    return QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

void AppendCounted(QByteArray& out, const QByteArray& bytes) {
    // High byte first: the 18-byte protocol name is preceded by 00 12 in hex. Sizes above 65535 do
    // not fit the two bytes.
    out.append(static_cast<char>((bytes.size() >> 8) & 0xFF));
    out.append(static_cast<char>(bytes.size() & 0xFF));
    out.append(bytes);
}

}  // namespace

bool NoDisplay() {
    // A variable set to an empty text counts as not set. Choosing any Qt platform, even one
    // without a screen, makes this false.
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

QString HeadlessFolder() {
    // The runtime folder is the user's own (XDG_RUNTIME_DIR, or one Qt makes
    // owner-only); the secrets go in a folder of their own inside it.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // An empty path would make QDir mean the current folder, so it stops here.
    if (runtime.isEmpty()) return {};
    const QString folder = QDir(runtime).filePath(QStringLiteral("urbis-display"));
    // mkpath also succeeds for a folder that already exists, so what stands there is checked.
    // isDir follows links, hence the separate test that refuses one.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink()) return {};
    // The rights are read back because a file system may accept the call without keeping them.
    if (!QFile::setPermissions(folder, kOwnerOnlyFolder) || Rights(folder) != kOwnerOnlyFolder) return {};
    return folder;
}

bool WriteOwnerOnly(const QString& path, const QByteArray& bytes) {
    // A file left from an earlier start may carry other rights: it is made anew.
    QFile::remove(path);
    QFile file(path);
    // NewOnly fails if something has appeared at the path since the removal. The rights are given
    // at creation, so the file does not exist with wider ones first.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) return false;
    // The flush brings out errors that buffering would hide, such as a full disk; a partly written
    // file is then removed.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written) QFile::remove(path);
    return written && Rights(path) == kOwnerOnly;
}

QByteArray XAuthorityFile(const QByteArray& cookie) {
    // One entry: family, address, display number, protocol name and data,
    // each counted by a big-endian 16-bit length. The wildcard family with
    // no display number fits any display.
    QByteArray out;
    out.append('\xFF').append('\xFF');
    AppendCounted(out, {});
    AppendCounted(out, {});
    AppendCounted(out, QByteArrayLiteral("MIT-MAGIC-COOKIE-1"));
    // With a 16-byte cookie the entry is 44 bytes: 2 for the family, 2 each for the empty address
    // and number, 20 for the name and 18 for the data.
    AppendCounted(out, cookie);
    return out;
}

QByteArray NewDisplayCookie() {
    QByteArray cookie(16, '\0');
    // Each byte keeps the low 8 bits of one number from the system generator. Zero bytes can
    // occur, so the cookie must be handled by its length, not as text.
    QRandomGenerator::system()->generate(cookie.begin(), cookie.end());
    return cookie;
}

QByteArray NewVncPassword() {
    // Characters easily misread are left out: l, o, I, O, 0 and 1. That leaves 56; the size less
    // one skips the closing zero, and bounded() gives 0 to 55.
    static const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QByteArray password;
    for (int i = 0; i < 8; ++i)
        password.append(kAlphabet[QRandomGenerator::system()->bounded(static_cast<int>(sizeof kAlphabet - 1))]);
    return password;
}

QStringList XvfbArguments(const QString& authorityFile) {
    return {QStringLiteral("-displayfd"), QStringLiteral("1"),   QStringLiteral("-screen"),
            QStringLiteral("0"),          QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp"),        QStringLiteral("-auth"), authorityFile};
}

QStringList VncArguments(const QString& display, int vncPort, const QString& authorityFile, const QString& passwordFile) {
    // The password is passed as a file because command lines can be seen in the process list. With
    // -forever the server outlives its first viewer, and -shared admits several at once.
    return {QStringLiteral("-display"), display,          QStringLiteral("-auth"),    authorityFile,
            QStringLiteral("-localhost"), QStringLiteral("-rfbport"), QString::number(vncPort),
            QStringLiteral("-forever"), QStringLiteral("-shared"), QStringLiteral("-passwdfile"), passwordFile,
            QStringLiteral("-quiet")};
}

THeadlessStart StartWithoutDisplay(QLockFile& lock, const std::function<bool()>& startDisplay) {
    // Waits up to 200 ms for the lock. It belongs to the caller and stays held after this returns,
    // even when the display failed.
    if (!lock.tryLock(200)) return THeadlessStart::AlreadyRunning;
    return startDisplay() ? THeadlessStart::Started : THeadlessStart::DisplayFailed;
}

std::unique_ptr<THeadlessDisplay> THeadlessDisplay::Start(int vncPort) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString x11vnc = QStandardPaths::findExecutable(QStringLiteral("x11vnc"));
    if (xvfb.isEmpty() || x11vnc.isEmpty()) {
        // untranslated: printed before the program has its translation
        std::fprintf(stderr, "urbis: нет экрана, а для виртуального не хватает программ Xvfb и x11vnc\n"
                             "(пакеты Debian xvfb и x11vnc)\n");
        return nullptr;
    }
    const QString folder = HeadlessFolder();
    const QString authority = folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("Xauthority"));
    const QString passwordFile = folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("vnc-password"));
    if (folder.isEmpty() || !WriteOwnerOnly(authority, XAuthorityFile(NewDisplayCookie())) ||
        !WriteOwnerOnly(passwordFile, NewVncPassword() + '\n')) {
        // untranslated: printed before the program has its translation
        std::fprintf(stderr, "urbis: нет экрана, а для виртуального не удалось создать закрытые файлы доступа "
                             "в папке пользователя %s\n",
                     qPrintable(QDir::toNativeSeparators(folder)));
        return nullptr;
    }
    // From here an early return destroys the object, which ends whatever has been started. Linux
    // ties the death signal set below to the thread that starts the child, so that thread must
    // live as long as the display is needed.
    auto d = std::unique_ptr<THeadlessDisplay>(new THeadlessDisplay);
    // The display and its VNC server end with the program, however it ends.
    for (QProcess* p : {&d->m_xvfb, &d->m_vnc})
        p->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Xvfb picks a free display number and writes it to its standard output.
    d->m_xvfb.start(xvfb, XvfbArguments(authority));
    QByteArray number;
    while (d->m_xvfb.waitForReadyRead(10000)) {
        // The number may arrive in pieces, so they are gathered up to the line end. Each wait
        // lasts at most 10 seconds and also fails if Xvfb exits.
        number += d->m_xvfb.readAllStandardOutput();
        if (number.contains('\n')) break;
    }
    number = number.trimmed();
    if (number.isEmpty()) {
        // untranslated: printed before the program has its translation
        std::fprintf(stderr, "urbis: нет экрана, а виртуальный не запустился\n(Xvfb did not start)\n");
        return nullptr;
    }
    const QString display = QStringLiteral(":") + QString::fromLatin1(number);
    // The one-second wait for its end is expected to time out, so a successful start takes that
    // second.
    d->m_vnc.start(x11vnc, VncArguments(display, vncPort, authority, passwordFile));
    // A VNC server that cannot listen (the port is taken) ends at once.
    if (!d->m_vnc.waitForStarted(5000) || d->m_vnc.waitForFinished(1000)) {
        // untranslated: printed before the program has its translation
        std::fprintf(stderr, "urbis: нет экрана, а сервер VNC не смог занять адрес 127.0.0.1:%d\n", vncPort);
        return nullptr;
    }
    // Set only once both processes run, so a failed start leaves the environment as it was.
    qputenv("DISPLAY", display.toLatin1());
    qputenv("XAUTHORITY", QFile::encodeName(authority));
    // untranslated: printed before the program has its translation
    std::fprintf(stderr, "urbis: нет экрана — программа работает на виртуальном; откройте его программой VNC "
                         "по адресу 127.0.0.1:%d, пароль в файле %s\n",
                 vncPort, qPrintable(QDir::toNativeSeparators(passwordFile)));
    return d;
}

THeadlessDisplay::~THeadlessDisplay() {
    // The VNC server goes first, being a client of the display. Each process gets 2 seconds to end
    // by itself before it is killed.
    for (QProcess* p : {&m_vnc, &m_xvfb}) {
        p->terminate();
        if (!p->waitForFinished(2000)) p->kill();
    }
}

}  // namespace urbis::shell
