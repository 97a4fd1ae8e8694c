// What the window remembers between runs, in the program's settings file
// (~/.config/urbis/urbis.conf): its geometry, the panels' sizes, the chosen
// section, and the last view of the map (centre and scale) of the city it
// showed. The publisher's files are never written for it.
#include <QFileInfo>
#include <QSettings>

#include <cmath>

#include "shell/language.h"
#include "shell/main_window.h"

namespace urbis::shell {

namespace {

// Sections the buttons choose: the five of the column and the notebook's parts.
constexpr int kLastSection = 6;

}  // namespace

QString TMainWindow::CityKey() const {
    // The view belongs to one city: another folder starts on its home point.
    return m_dm ? QFileInfo(m_dm->BaseFolder()).absoluteFilePath() : QString();
}

void TMainWindow::SaveWindowState() {
    QSettings settings = ProgramSettings();
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("window/panels"), m_splitter->saveState());
    settings.setValue(QStringLiteral("window/section"), m_activeSection);
    if (m_dm && m_entered) {
        const TMapPoint centre = m_karta->View().ViewCentre();
        settings.setValue(QStringLiteral("view/city"), CityKey());
        settings.setValue(QStringLiteral("view/x"), static_cast<double>(centre.X));
        settings.setValue(QStringLiteral("view/y"), static_cast<double>(centre.Y));
        settings.setValue(QStringLiteral("view/scale"), m_karta->View().Scale());
    }
    settings.sync();
}

bool TMainWindow::RestoreGeometry() {
    const QByteArray geometry = ProgramSettings().value(QStringLiteral("window/geometry")).toByteArray();
    return !geometry.isEmpty() && restoreGeometry(geometry);
}

void TMainWindow::RestorePanels() {
    const QSettings settings = ProgramSettings();
    bool ok = false;
    const int section = settings.value(QStringLiteral("window/section")).toInt(&ok);
    if (ok && section >= 0 && section <= kLastSection && m_dm && section != m_activeSection) {
        SetSection(section);
        if (section < static_cast<int>(m_sectionButtons.size())) m_sectionButtons[section]->setChecked(true);
    }
    // After the section, which lays out the panels its own way.
    const QByteArray panels = settings.value(QStringLiteral("window/panels")).toByteArray();
    if (!panels.isEmpty()) m_splitter->restoreState(panels);
}

bool TMainWindow::RestoreView() {
    const QSettings settings = ProgramSettings();
    if (!m_dm || settings.value(QStringLiteral("view/city")).toString() != CityKey()) return false;
    bool okX = false, okY = false, okScale = false;
    const double x = settings.value(QStringLiteral("view/x")).toDouble(&okX);
    const double y = settings.value(QStringLiteral("view/y")).toDouble(&okY);
    const double scale = settings.value(QStringLiteral("view/scale")).toDouble(&okScale);
    if (!okX || !okY || !okScale || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(scale) || scale <= 0)
        return false;
    // A view outside the city (a file edited by hand, another map) is not kept.
    const TDataMap& map = m_karta->Map();
    if (map.ObjectCount() > 0 && (x < map.MinX() || x > map.MaxX() || y < map.MinY() || y > map.MaxY())) return false;
    m_karta->CentreOn(static_cast<float>(x), static_cast<float>(y), std::clamp(scale, MinScaleBound(), MaxScaleBound()));
    return true;
}

}  // namespace urbis::shell
