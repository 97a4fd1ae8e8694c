// Running without a display: a virtual X display (Xvfb) and a VNC server that
// listens on this machine only (127.0.0.1), so that a viewer here can use the program.
#pragma once

#include <QProcess>

#include <memory>

namespace urbis::shell {

// No X11 or Wayland display and no platform chosen.
bool NoDisplay();

class THeadlessDisplay {
public:
    // Says what it does on standard error; null (with the reason printed) when it cannot.
    static std::unique_ptr<THeadlessDisplay> Start(int vncPort);
    ~THeadlessDisplay();

private:
    QProcess m_xvfb, m_vnc;
};

}  // namespace urbis::shell
