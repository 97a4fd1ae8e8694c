#include "directory/pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

// Resources of a static library are registered only when asked for.
static void InitDirectoryPictures() { Q_INIT_RESOURCE(directory_pictures); }

namespace urbis::directory {

qreal ScreenPixelRatio() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qGuiApp->devicePixelRatio() : 1.0;
}

namespace {

// The artwork at its own size in device-independent pixels, with as many
// device pixels as the screen shows.
QImage Render(const QString& file) {
    InitDirectoryPictures();
    QSvgRenderer svg(QStringLiteral(":/urbis/directory/") + file);
    if (!svg.isValid()) return {};
    const qreal ratio = ScreenPixelRatio();
    const QSize size = svg.defaultSize();
    QImage image(QSize(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

}  // namespace

void LoadBasePictures(std::map<QString, QImage>& pictures) {
    static const struct {
        const char* name;
        const char* file;
    } kPictures[] = {
        {"timework", "timework.svg"}, {"phone", "phone.svg"}, {"fax", "fax.svg"},       {"web", "web.svg"},
        {"home", "home.svg"},         {"mail", "mail.svg"},   {"page", "page.svg"},     {"comment", "comment.svg"},
        {"photo", "photo.svg"},       {"Further", "further.svg"},
    };
    for (const auto& p : kPictures) pictures[QString::fromLatin1(p.name)] = Render(QString::fromLatin1(p.file));
    // The tips' pictures are small drawings of the program itself.
    InitDirectoryPictures();
    for (int n = 1; n <= 15; ++n) {
        const QString name = QStringLiteral("clue%1").arg(n);
        pictures[name] = QImage(QStringLiteral(":/urbis/directory/") + name + QStringLiteral(".png"));
    }
}

QImage GroupPicture(bool open) {
    return Render(open ? QStringLiteral("group_open.svg") : QStringLiteral("group_closed.svg"));
}

}  // namespace urbis::directory
