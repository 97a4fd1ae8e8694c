// urbis: the program. One copy per user; a waiting picture at once; the
// splash while the city opens; the main window after the user enters.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStyleFactory>

#include <cstdio>
#include <memory>

#include "common/command_line.h"
#include "map/render/text_measurer.h"
#include "shell/app_paths.h"
#include "shell/headless.h"
#include "shell/language.h"
#include "shell/main_window.h"
#include "shell/single_instance.h"
#include "shell/splash.h"
#include "shell/start_sequence.h"

namespace {

// The waiting picture: shown before anything else is made.
QLabel* WaitingPicture() {
    QPixmap picture(200, 100);
    picture.fill(QColor(24, 56, 110));
    QPainter p(&picture);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.drawText(picture.rect(), Qt::AlignCenter, QCoreApplication::translate("Program", "Урбис\nзагрузка…"));
    p.end();
    auto* label = new QLabel;
    label->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    label->setPixmap(picture);
    label->setFixedSize(200, 100);
    return label;
}

// A second start: the running copy is asked to come forward, and this one
// ends quietly. Only a copy that does not answer (hung, or still starting) is
// mentioned on the terminal.
int SecondStart() {
    if (urbis::shell::AskRunningCopyToShow(urbis::shell::InstanceSocketPath())) return 0;
    // untranslated: the terminal line stays as scripts read it
    std::fprintf(stderr, "urbis: %s\n", "Урбис уже запущен!");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    {
        // The command line is read before the display is known (a --help needs
        // none), in an application of its own for the translation of its texts.
        QCoreApplication early(argc, argv);
        urbis::InstallToolLanguage();
        urbis::TCommandLine commandLine(
            QStringLiteral("urbis"), QCoreApplication::translate("Program", "[параметры Qt, например -platform ИМЯ]"),
            QCoreApplication::translate(
                "Program",
                "Открывает город из папки данных (BASE с data.dat, Default.lib, Znaki.lib) рядом с программой,\n"
                "иначе в ~/.local/share/urbis, /usr/local/share/urbis или /usr/share/urbis.\n"
                "Без дисплея запускает виртуальный, к которому подключается VNC-клиент на 127.0.0.1:5900."));
        commandLine.AcceptQtOptions();
        if (const int status = commandLine.Parse(argc, argv); status != urbis::kGoOn) return status;
        if (!commandLine.Positional().isEmpty())
            return commandLine.Mistake(QCoreApplication::translate("Program", "лишний аргумент «%1»").arg(commandLine.Positional().first()));
    }
    // One copy per user. Without a display the program runs on a virtual one
    // that a VNC viewer on this machine can reach; the lock comes first there,
    // so that a second copy says it is one rather than find the port taken.
    QLockFile lock(urbis::shell::InstanceLockPath());
    std::unique_ptr<urbis::shell::THeadlessDisplay> headless;
    if (urbis::shell::NoDisplay()) {
        using urbis::shell::THeadlessStart;
        switch (urbis::shell::StartWithoutDisplay(lock, [&] {
            headless = urbis::shell::THeadlessDisplay::Start(5900);
            return headless != nullptr;
        })) {
            case THeadlessStart::AlreadyRunning: {
                QCoreApplication asking(argc, argv);
                return SecondStart();
            }
            case THeadlessStart::DisplayFailed: return 1;
            case THeadlessStart::Started: break;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("urbis"));
    // No display name: the window system would append it to every window's
    // title, and each window names the program in its own title already.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    urbis::InstallFontSubstitutions();
    // Before the first window: every text is read in the chosen language.
    urbis::shell::InstallLanguage(urbis::shell::ResolveLanguage(urbis::shell::StoredLanguageChoice(), QLocale::system()));

    if (!lock.isLocked() && !lock.tryLock(200)) return SecondStart();

    // A second start brings forward whatever this copy shows: the splash, the
    // main window, or a message over them.
    urbis::shell::TInstanceServer instanceServer;
    QWidget* forward = nullptr;
    instanceServer.OnShowRequest = [&] { urbis::shell::BringForward(forward); };
    if (!instanceServer.Listen(urbis::shell::InstanceSocketPath()))
        // untranslated: a line for the terminal, as the others before the windows
        std::fprintf(stderr, "urbis: %s: %s\n", "второй запуск не сможет вызвать это окно",
                     qPrintable(instanceServer.ErrorText()));

    std::unique_ptr<QLabel> waiting(WaitingPicture());
    waiting->show();
    QApplication::processEvents();

    urbis::shell::TSplash splash;
    urbis::shell::TMainWindow window;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        splash.move(screen->availableGeometry().center() - splash.rect().center());
    splash.show();
    forward = &splash;
    waiting.reset();
    QApplication::processEvents();

    const urbis::shell::TStartReport report =
        urbis::shell::TStartSequence(window, splash, urbis::shell::FindDataFolder(QCoreApplication::applicationDirPath()))
            .Run();
    if (!report.DatabasesOpen) {
        // Nothing to enter: say why, and let the user close the program.
        splash.EnterButton()->setText(QCoreApplication::translate("Program", "Выход"));
        splash.OnEnter = [] { QApplication::quit(); };
        splash.Arm(true);
        QMessageBox::critical(&splash, QCoreApplication::translate("Program", "Урбис"), report.Problems.join(QLatin1Char('\n')));
    } else {
        splash.OnEnter = [&] {
            splash.hide();
            forward = &window;
            window.Enter();
        };
        // A splash banner opens its firm's article; the firm list stays as it is.
        splash.OnBannerClick = [&](int firmId) { window.OpenFirmArticle(firmId); };
        splash.Arm(true);
        splash.SetReady();
        if (!report.Problems.isEmpty())
            QMessageBox::warning(&splash, QCoreApplication::translate("Program", "Урбис"), report.Problems.join(QLatin1Char('\n')));
        if (!report.Notices.isEmpty())
            QMessageBox::information(&splash, QCoreApplication::translate("Program", "Урбис"), report.Notices.join(QLatin1Char('\n')));
    }
    const int status = app.exec();
    return status;
}
