// urbis-screenshot: the whole X display as a PNG, for looking at the program
// on a virtual display (xvfb-run).
#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>

#include <cstdio>

#include "common/command_line.h"

int main(int argc, char** argv) {
    QString out;
    {
        // The command line first, without a display: --help needs none.
        QCoreApplication early(argc, argv);
        urbis::InstallToolLanguage();
        urbis::TCommandLine commandLine(
            QStringLiteral("urbis-screenshot"), QStringLiteral("OUT.png"),
            QCoreApplication::translate("Screenshot", "Снимок всего экрана X в PNG (OUT.png «-»: на стандартный вывод)."));
        if (const int status = commandLine.Parse(argc, argv); status != urbis::kGoOn) return status;
        if (commandLine.Positional().size() != 1) return commandLine.UsageMistake();
        out = commandLine.Positional().first();
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
    bool written = false;
    if (!shot.isNull()) {
        if (urbis::IsStandardStream(out)) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            written = buffer.open(QIODevice::WriteOnly) && shot.save(&buffer, "PNG") &&
                      std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) ==
                          static_cast<size_t>(bytes.size()) &&
                      std::fflush(stdout) == 0;
        } else {
            // A new file beside the name, renamed over it only when whole.
            QSaveFile file(out);
            written = file.open(QIODevice::WriteOnly) && shot.save(&file, "PNG") && file.commit();
        }
    }
    if (!written) {
        urbis::PrintError(QCoreApplication::translate("Screenshot", "urbis-screenshot: не удалось снять экран в %1").arg(out) +
                          QLatin1Char('\n'));
        return 1;
    }
    return 0;
}
