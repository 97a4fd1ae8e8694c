// The program on a small city built in the test: a quarter of addressed
// buildings along one street with a bus and its two stops, and a cafe,
// started as a user starts it.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

#include "builder.h"
#include "data/data_fixture.h"
#include "map/interact/map_widget.h"
#include "map/interact/mini_map.h"
#include "map/model/categories.h"
#include "map/render/text_measurer.h"
#include "map/view/geometry.h"
#include "map/view/map_index.h"
#include "osm_input.h"
#include "shell/app_paths.h"
#include "shell/main_window.h"
#include "shell/splash.h"
#include "shell/start_sequence.h"

namespace urbis::shell::testing {

// A small quarter: a grid of addressed buildings along two streets.
inline QByteArray SmallCity() {
    QByteArray osm = "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n";
    // Node and way numbers come from separate counters. The grid, the street, the stops and the
    // cafe take 69 nodes, so the counter stays well clear of the fixed 9000 of the city node.
    int node = 1, way = 1000;
    // Writes one node with six decimals and returns the number it was given, for ways and
    // relations to refer to; the counter moves on after the return value is taken.
    auto nodeAt = [&](double lat, double lon, const QByteArray& tags = {}) {
        osm += "<node id='" + QByteArray::number(node) + "' lat='" + QByteArray::number(lat, 'f', 6) + "' lon='" +
               QByteArray::number(lon, 'f', 6) + "'>" + tags + "</node>\n";
        return node++;
    };
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            // Each building takes half of its grid step in both directions (0.0005 of 0.0010,
            // 0.0008 of 0.0016), so neighbours never touch.
            const double lat = 51.1300 + row * 0.0010, lon = 71.4300 + col * 0.0016;
            // The corners are made in order around the outline, so the first building gets nodes 1
            // to 4.
            int a = nodeAt(lat, lon), b = nodeAt(lat, lon + 0.0008), c = nodeAt(lat + 0.0005, lon + 0.0008),
                d = nodeAt(lat + 0.0005, lon);
            // The first corner is named again at the end to close the outline, which makes the way
            // an area. House numbers run 1 to 16 without gaps: row 2, column 1 gives 2 * 4 + 1 + 1
            // = 10.
            osm += "<way id='" + QByteArray::number(way++) + "'><nd ref='" + QByteArray::number(a) + "'/><nd ref='" +
                   QByteArray::number(b) + "'/><nd ref='" + QByteArray::number(c) + "'/><nd ref='" +
                   QByteArray::number(d) + "'/><nd ref='" + QByteArray::number(a) +
                   "'/><tag k='building' v='apartments'/><tag k='building:levels' v='5'/>"
                   "<tag k='addr:street' v='улица Мира'/><tag k='addr:housenumber' v='" +
                   QByteArray::number(row * 4 + col + 1) + "'/></way>\n";
        }
    // The street runs just south of the grid and past both its ends: the buildings span longitudes
    // 71.4300 to 71.4356.
    const int s1 = nodeAt(51.1297, 71.4290), s2 = nodeAt(51.1297, 71.4370);
    // The number is kept because the bus route below names this way as a member.
    const int road = way++;
    osm += "<way id='" + QByteArray::number(road) + "'><nd ref='" + QByteArray::number(s1) + "'/><nd ref='" +
           QByteArray::number(s2) + "'/><tag k='highway' v='secondary'/><tag k='name' v='улица Мира'/></way>\n";
    // A bus along the street with two stops.
    const int west = nodeAt(51.1296, 71.4295, "<tag k='highway' v='bus_stop'/><tag k='name' v='Западная'/>"),
              east = nodeAt(51.1296, 71.4365, "<tag k='highway' v='bus_stop'/><tag k='name' v='Восточная'/>");
    // Held back and added at the very end, after the nodes and ways it refers to.
    const QByteArray bus = "<relation id='1'><member type='node' ref='" + QByteArray::number(west) + "' role='stop'/><member type='node' ref='" +
           QByteArray::number(east) + "' role='stop'/><member type='way' ref='" + QByteArray::number(road) +
           "' role=''/><tag k='type' v='route'/><tag k='route' v='bus'/><tag k='ref' v='5'/>"
           "<tag k='name' v='Автобус 5'/></relation>\n";
    // The point lies inside the first building and carries its address, number 1, so the place and
    // the address agree.
    nodeAt(51.1302, 71.4303, "<tag k='amenity' v='cafe'/><tag k='name' v='Кафе'/>"
                                 "<tag k='addr:street' v='улица Мира'/><tag k='addr:housenumber' v='1'/>");
    osm += "<node id='9000' lat='51.1320' lon='71.4330'><tag k='place' v='city'/><tag k='name' v='Тестоград'/></node>\n";
    return osm + bus + "</osm>\n";
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The environment belongs to the process, so it is set before a window exists; each SetUp
        // points it at its own test's folder.
        qputenv("XDG_RUNTIME_DIR", m_dir.filePath("run").toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath("home").toUtf8());
        QDir().mkpath(m_dir.filePath("run"));
        // The program's settings file (what the window remembers) of this test alone.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("config"));
        // The runtime folder must be open to its owner alone, as Qt expects of XDG_RUNTIME_DIR.
        QFile::setPermissions(m_dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile f(m_dir.filePath("city.osm"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(SmallCity());
        // Closing flushes the text to disk before ReadOsm opens the file by name.
        f.close();
        citybuild::TBuildOptions options;
        options.OutDir = Folder().toStdString();
        citybuild::BuildCity(citybuild::ReadOsm(f.fileName().toStdString(), [](const char*) {}), options);
    }
    QString Folder() const { return m_dir.filePath("city"); }
    QString MainDatabase() const { return Folder() + "/BASE/data.dat"; }

    // Runs the start and enters, as the user's click on the splash does.
    TStartReport Start() {
        // The new window is built before the assignment destroys an old one. A test that restarts
        // the program must therefore reset m_window first, or two windows would exist over the
        // same files for a moment.
        m_window = std::make_unique<TMainWindow>();
        m_window->resize(1200, 800);
        const TStartReport report = TStartSequence(*m_window, m_splash, Folder()).Run();
        // Without open databases the window is not entered; the caller learns of it from the
        // report.
        if (report.DatabasesOpen) m_window->Enter();
        return report;
    }
    TMapWidget& Karta() { return m_window->Karta(); }
    // A street-level view, smaller than the quarter, so that scrolling stays on the map.
    void ZoomIn() {
        const TDataMap& m = Karta().Map();
        Karta().CentreOn((m.MinX() + m.MaxX()) / 2, (m.MinY() + m.MaxY()) / 2, 600);
    }
    double Scale() { return Karta().View().Scale(); }
    TMapPoint Centre() { return Karta().View().ViewCentre(); }

    static void Move(QWidget* w, QPoint to, Qt::MouseButtons buttons) {
        // A move has no button that caused it, hence NoButton; the ones held down go in
        // separately, and they are what makes it a drag.
        QMouseEvent e(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void Drag(QWidget* w, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(w, button, Qt::NoModifier, from);
        // Goes in four steps, so the widget sees movement on the way and not one jump. Multiplying
        // before dividing makes the last step land exactly on the target: a 40 pixel drag passes
        // 10, 20, 30 and 40.
        for (int i = 1; i <= 4; ++i) Move(w, from + (to - from) * i / 4, button);
        QTest::mouseRelease(w, button, Qt::NoModifier, to);
    }

    // Declared first so that it is destroyed last: the folder must outlive the window and the
    // splash, which work on files in it.
    QTemporaryDir m_dir;
    TSplash m_splash;
    std::unique_ptr<TMainWindow> m_window;
};

}  // namespace urbis::shell::testing
