// Running without a display: a virtual X display (Xvfb) and a VNC server that
// listens on this machine only (127.0.0.1), so that a viewer here can use the
// program. Other users of the machine reach neither: the display takes only
// clients with its cookie and the VNC server asks for a password, both kept
// in the user's private runtime folder.
#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace urbis::shell {

// No X11 or Wayland display and no platform chosen.
bool NoDisplay();

// The folder for the virtual display's cookie and the VNC password: made
// owner-only inside the user's runtime folder. Empty when it cannot be made so.
QString HeadlessFolder();

// Writes `bytes` to `path` as an owner-only file, replacing what was there.
bool WriteOwnerOnly(const QString& path, const QByteArray& bytes);

// An X authority file of one entry: a MIT-MAGIC-COOKIE-1 of `cookie` for any
// display on this machine, since Xvfb picks its display number itself.
QByteArray XAuthorityFile(const QByteArray& cookie);

// Random secrets: a 16-byte display cookie; a VNC password of 8 letters and
// digits (VNC authentication reads no more than 8).
QByteArray NewDisplayCookie();
QByteArray NewVncPassword();

QStringList XvfbArguments(const QString& authorityFile);
QStringList VncArguments(const QString& display, int vncPort, const QString& authorityFile, const QString& passwordFile);

// What a start without a display does: take the single-copy lock first, so
// that a second copy says so instead of finding the VNC port taken; only then
// `startDisplay`.
enum class THeadlessStart { AlreadyRunning, DisplayFailed, Started };
THeadlessStart StartWithoutDisplay(QLockFile& lock, const std::function<bool()>& startDisplay);

class THeadlessDisplay {
public:
    // Says what it does on standard error; null (with the reason printed) when it cannot.
    static std::unique_ptr<THeadlessDisplay> Start(int vncPort);
    ~THeadlessDisplay();

private:
    QProcess m_xvfb, m_vnc;
};

}  // namespace urbis::shell
