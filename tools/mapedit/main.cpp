// urbis-mapedit: the publisher's map editor.
#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <cstring>
#include <vector>

#include "command_line.h"
#include "editor_window.h"
#include "shell/language.h"

namespace {

constexpr char kName[] = "urbis-mapedit";
constexpr char kUsage[] =
    "usage: urbis-mapedit (--data DIR | --blob FILE | --stream FILE) [--raster FILE,X0,Y0,X1,Y1]...\n"
    "  --data DIR     the map of the project record in DIR/BASE/data.dat\n"
    "  --blob FILE    a map blob (raw deflate, as the project record keeps it)\n"
    "  --stream FILE  an uncompressed map stream\n"
    "  --raster ...   a picture file laid under the map between its corners (X0, Y0) and (X1, Y1)\n";

int Refuse(const char* why) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", kName, why, kName);
    return 2;
}

struct TOptions {
    std::vector<urbis::mapedit::TMapSource> Sources;
    std::vector<urbis::mapedit::TRasterPlacement> Rasters;
};

// -1 when the options are good, else the status to end with. Before Qt has
// taken its own options out (`qtLeft`), a word with one dash and the word
// after it are Qt's and left alone, so that a wrong option is refused even
// where no display could be opened.
int Parse(int argc, char** argv, bool qtLeft, TOptions& o) {
    using namespace urbis::mapedit;
    o = {};
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(a, "--data") == 0 || std::strcmp(a, "--blob") == 0 || std::strcmp(a, "--stream") == 0) {
            if (!hasValue) return Refuse("a map option wants its path");
            const TMapForm form = a[2] == 'd' ? TMapForm::Data : a[2] == 'b' ? TMapForm::Blob : TMapForm::Stream;
            o.Sources.push_back({form, QString::fromLocal8Bit(argv[++i])});
        } else if (std::strcmp(a, "--raster") == 0) {
            TRasterPlacement placement;
            if (!hasValue || !ParseRasterPlacement(QString::fromLocal8Bit(argv[++i]), placement))
                return Refuse("--raster wants FILE,X0,Y0,X1,Y1 with corners of a rectangle");
            o.Rasters.push_back(placement);
        } else if (qtLeft && a[0] == '-' && a[1] != '-' && a[1] != 0) {
            if (hasValue && argv[i + 1][0] != '-') ++i;
        } else {
            return urbis::tools::UnknownOption(kName, a);
        }
    }
    if (o.Sources.size() != 1) return Refuse("give one map: --data DIR, --blob FILE or --stream FILE");
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace urbis;
    using namespace urbis::mapedit;
    if (int status = tools::StandardOptions(argc, argv, kName, kUsage); status >= 0) return status;
    TOptions options;
    if (int status = Parse(argc, argv, true, options); status >= 0) return status;
    // Qt takes its own options (-platform, -style ...) out of argv here.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("urbis-mapedit"));
    shell::InstallLanguage(shell::ResolveLanguage(shell::TLanguageChoice::System, QLocale::system()));
    if (int status = Parse(argc, argv, false, options); status >= 0) return status;

    TEditorWindow window;
    QString error;
    if (!window.Open(options.Sources.front(), &error)) {
        std::fprintf(stderr, "%s: %s\n", kName, error.toLocal8Bit().constData());
        return 1;
    }
    for (const TRasterPlacement& r : options.Rasters) {
        if (!window.AddRaster(r, &error)) {
            std::fprintf(stderr, "%s: %s\n", kName, error.toLocal8Bit().constData());
            return 1;
        }
    }
    window.show();
    return app.exec();
}
