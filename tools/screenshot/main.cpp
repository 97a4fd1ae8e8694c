// urbis-screenshot: the whole X display as a PNG, for looking at the program
// on a virtual display (xvfb-run).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: urbis-screenshot OUT.png\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "urbis-screenshot: cannot grab the screen into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
