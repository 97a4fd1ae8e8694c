// The program's start: the databases, the splash's date, city and banners,
// the icon libraries, the project's settings, the map and the user's notes,
// each step counted on the splash's bar. The main window only holds what the
// start fills in.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <vector>

namespace urbis::shell {

class TMainWindow;
class TSplash;

// What went wrong at start, for the user and the tests.
struct TStartReport {
    bool DatabasesOpen = false;
    bool MapLoaded = false;
    QStringList Problems;  // each shown to the user
    QStringList Notices;   // news for the user that is no failure, shown once
    std::vector<int> Progress;  // the bar's values in order
};

class TStartSequence {
    // tr() with the class's full name as the translation context.
    Q_DECLARE_TR_FUNCTIONS(urbis::shell::TStartSequence)

public:
    // `dataFolder`: the folder holding BASE and the icon libraries; empty
    // when none was found, which the start tells the user.
    TStartSequence(TMainWindow& window, TSplash& splash, QString dataFolder);

    // Opens the city into the window, showing progress on the splash. Never
    // throws; what failed is in the report and on the splash. Runs once.
    TStartReport Run();

private:
    bool OpenDatabases();
    void ShowCityAndBanners();
    void LoadIconLibraries();
    void ApplyProjectSettings();
    // False when the start ends here: the map's file turned out damaged.
    bool LoadMap();
    void Step(bool show = true);
    void Problem(const QString& text);

    TMainWindow* m_window;
    TSplash* m_splash;
    QString m_dataFolder;
    TStartReport m_report;
    int m_counter = 1;
};

}  // namespace urbis::shell
