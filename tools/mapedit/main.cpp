// urbis-mapedit: the publisher's map editor.
#include <QApplication>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/command_line.h"
#include "editor_window.h"
#include "shell/language.h"

namespace {


// Sources is a list so that Parse can tell no map from too many. After a good parse it holds
// exactly one.
struct TOptions {
    std::vector<urbis::mapedit::TMapSource> Sources;
    std::vector<urbis::mapedit::TRasterPlacement> Rasters;
};

// kGoOn when the command line is good, else the status to end with (said).
int Parse(int argc, char** argv, TOptions& o) {
    using namespace urbis::mapedit;
    urbis::TCommandLine commandLine(QStringLiteral("urbis-mapedit"),
                                    QStringLiteral("(--data DIR | --blob FILE | --stream FILE) [--raster FILE,X0,Y0,X1,Y1]..."),
                                    QCoreApplication::translate("MapEditorMain", "Редактор карты издателя."));
    commandLine.Value({QStringLiteral("data")}, QStringLiteral("DIR"), QCoreApplication::translate("MapEditorMain", "карта из записи проекта в DIR/BASE/data.dat"))
        .Value({QStringLiteral("blob")}, QStringLiteral("FILE"), QCoreApplication::translate("MapEditorMain", "блок карты (raw deflate, как в записи проекта)"))
        .Value({QStringLiteral("stream")}, QStringLiteral("FILE"), QCoreApplication::translate("MapEditorMain", "несжатый поток карты"))
        .Value({QStringLiteral("raster")}, QStringLiteral("FILE,X0,Y0,X1,Y1"),
               QCoreApplication::translate("MapEditorMain", "рисунок под картой между углами (X0, Y0) и (X1, Y1)"))
        .AcceptQtOptions();
    if (const int status = commandLine.Parse(argc, argv); status != urbis::kGoOn) return status;
    if (!commandLine.Positional().isEmpty())
        return commandLine.Mistake(QCoreApplication::translate("MapEditorMain", "лишний аргумент «%1»").arg(commandLine.Positional().first()));
    o = {};
    // The three forms are collected into one list, so "--data A --blob B" gives two sources and is
    // refused by the count at the end, as is the same option given twice.
    for (const auto& [name, form] : {std::pair{"data", TMapForm::Data}, std::pair{"blob", TMapForm::Blob},
                                     std::pair{"stream", TMapForm::Stream}})
        for (const QString& path : commandLine.Texts(QString::fromLatin1(name))) o.Sources.push_back({form, path});
    for (const QString& text : commandLine.Texts(QStringLiteral("raster"))) {
        // The corners are the last four parts (the file's name may hold commas).
        const QStringList parts = text.split(QLatin1Char(','));
        // Each corner is checked on its own first, so that a bad number gets its own message. With
        // "a.png,1,2" there are three parts, the start would be -1, and max() raises it to 1: the
        // file name is never read as a number. ParseRasterPlacement then refuses the text for
        // having too few parts.
        for (int i = std::max(1, static_cast<int>(parts.size()) - 4); i < parts.size(); ++i) {
            double corner = 0;
            if (!commandLine.NumberOf(QStringLiteral("--raster"), parts[i], corner)) return commandLine.Mistaken();
        }
        TRasterPlacement placement;
        if (!ParseRasterPlacement(text, placement))
            return commandLine.Mistake(QCoreApplication::translate("MapEditorMain", "--raster: нужно FILE,X0,Y0,X1,Y1 с углами прямоугольника"));
        o.Rasters.push_back(placement);
    }
    if (o.Sources.size() != 1) return commandLine.Mistake(QCoreApplication::translate("MapEditorMain", "нужна одна карта: --data DIR, --blob FILE или --stream FILE"));
    return urbis::kGoOn;
}

}  // namespace

// Uses two application objects in turn: a console one to read the command line and the real one
// for the window. Qt allows only one at a time, so the first lives in a block that ends before the
// second is made.
int main(int argc, char** argv) {
    using namespace urbis;
    using namespace urbis::mapedit;
    TOptions options;
    {
        // The command line is refused before any display is opened.
        QCoreApplication early(argc, argv);
        // Comes before Parse, which translates its help and error texts as it runs.
        InstallToolLanguage();
        if (int status = Parse(argc, argv, options); status != kGoOn) return status;
    }
    // Qt takes its own options (-platform, -style ...) out of argv here.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("urbis-mapedit"));
    // Must come before the window is built, because its captions are translated once, in the
    // constructor.
    shell::InstallLanguage(shell::ResolveLanguage(shell::TLanguageChoice::System, QLocale::system()));

    TEditorWindow window;
    QString error;
    // The list has a front element because Parse accepts exactly one source. A map that cannot be
    // opened ends the program with status 1 before any window is shown.
    if (!window.Open(options.Sources.front(), &error)) {
        std::fprintf(stderr, "urbis-mapedit: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // Underlays are added in the order given, and the first one that fails ends the program.
    for (const TRasterPlacement& r : options.Rasters) {
        if (!window.AddRaster(r, &error)) {
            std::fprintf(stderr, "urbis-mapedit: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
    }
    // The map was opened while the window was hidden, so it is this call that centres the view,
    // through showEvent.
    window.show();
    return app.exec();
}
