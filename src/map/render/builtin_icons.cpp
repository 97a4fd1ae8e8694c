/*
 * Fills an icon component from the library embedded in the program's resources and paints the
 * error picture in code, so neither needs a file on disk.
 */
#include "map/render/builtin_icons.h"

#include <QFile>
#include <QFont>
#include <QPainter>

namespace urbis {

void LoadBuiltinIcons(TMpxIcon& icons) {
    QFile file(":/urbis/builtin.lib");
    if (!file.open(QIODevice::ReadOnly)) {
        // If the resource cannot be opened, an empty library still stands under that name.
        icons.AddEmptyLibrary("Default");
        return;
    }
    const QByteArray bytes = file.readAll();
    icons.LoadLibrary(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                               static_cast<size_t>(bytes.size())));
}

const QImage& ErrorPicture() {
    // Painted on the first call and shared afterwards.
    static const QImage picture = [] {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        QPainter p(&image);
        p.setPen(Qt::white);
        // A one-pixel outline covers its width plus one, so 31 reaches pixels 0 to 31.
        p.drawRect(0, 0, 31, 31);
        p.setPen(Qt::black);
        p.drawRect(1, 1, 29, 29);
        QFont font("Arial Cyr");
        font.setPointSize(8);
        p.setFont(font);
        p.setPen(Qt::yellow);
        p.drawText(QRect(3, 4, 29, 28), Qt::AlignLeft | Qt::AlignTop, "Error!");
        return image;
    }();
    return picture;
}

}  // namespace urbis
