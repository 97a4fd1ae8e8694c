// Draws the program's built-in icon library: 62 pictures "0" ... "61" of
// 32 x 32 on the see-through colour $FFFF00 — map pins, markers and signs in
// several colours — and writes it as an icon library file.
#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <fstream>
#include <string>

#include "map/render/icon_file.h"

namespace {

// TColor $FFFF00 is blue 0xFF, green 0xFF, red 0x00.
const QColor kSeeThrough(0x00, 0xFF, 0xFF);

// Picked with n % 6 in DrawPicture, so the number of colours must match that literal.
const QColor kColours[] = {QColor(0xD3, 0x2F, 0x2F), QColor(0x19, 0x76, 0xD2), QColor(0x38, 0x8E, 0x3C),
                           QColor(0xF5, 0x7C, 0x00), QColor(0x7B, 0x1F, 0xA2), QColor(0x45, 0x5A, 0x64)};

// n % 6 chooses the colour and (n / 6) % 6 the shape, so the shape changes every six pictures and
// the pattern repeats after 36. Picture 8 has colour 2 and shape 1, a circle; picture 61 has
// colour 1 and shape 4, a triangle. Pins and flags return early and carry no number, so pictures 0
// and 36 look the same.
void DrawPicture(QPainter& p, int n) {
    const QColor colour = kColours[n % 6];
    p.setRenderHint(QPainter::Antialiasing, false);  // crisp edges keep the see-through colour exact
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colour);
    switch ((n / 6) % 6) {
        case 0: {  // map pin
            QPainterPath pin;
            pin.moveTo(16, 30);
            pin.cubicTo(6, 18, 5, 14, 5, 11);
            // The arc's box has its centre at (16, 11), so the arc starts at (5, 11), where the
            // curve before it ended. The negative sweep runs clockwise over the top to (27, 11),
            // where the last curve takes over.
            pin.arcTo(5, 1, 22, 20, 180, -180);
            pin.cubicTo(27, 14, 26, 18, 16, 30);
            p.drawPath(pin);
            p.setBrush(Qt::white);
            p.drawEllipse(QPoint(16, 11), 4, 4);
            return;
        }
        case 1: p.drawEllipse(3, 3, 25, 25); break;
        case 2: p.drawRect(4, 4, 23, 23); break;
        case 3: p.drawPolygon(QPolygon({QPoint(16, 2), QPoint(30, 16), QPoint(16, 30), QPoint(2, 16)})); break;
        case 4: p.drawPolygon(QPolygon({QPoint(16, 3), QPoint(30, 28), QPoint(2, 28)})); break;
        default: {  // flag
            p.drawLine(6, 3, 6, 30);
            p.drawPolygon(QPolygon({QPoint(7, 4), QPoint(27, 9), QPoint(7, 15)}));
            return;
        }
    }
    // Reached only by the shapes that break out of the switch. Qt substitutes another font if this
    // one is not installed, and the digits then look different.
    QFont font("Liberation Sans");
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString::number(n));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_builtin_icons OUT.lib\n");
        return 2;
    }
    // Qt needs the application object before any text is drawn, so it must exist before the loop.
    QGuiApplication app(argc, argv);
    std::vector<urbis::TIconEntry> entries;
    for (int n = 0; n < 62; ++n) {
        // The format has no alpha channel; the background is marked by the fill colour alone.
        QImage image(32, 32, QImage::Format_RGB888);
        image.fill(kSeeThrough);
        QPainter painter(&image);
        DrawPicture(painter, n);
        // Painting has to be finished before the image is saved.
        painter.end();
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        // 0x00FFFF00 is kSeeThrough in TColor byte order; the two must stay equal, or the
        // background would no longer match the entry's see-through colour.
        entries.push_back({std::to_string(n), 0x00FFFF00, true, std::vector<uint8_t>(bmp.begin(), bmp.end())});
    }
    // The sample city's notes refer to the library by this name.
    auto bytes = urbis::WriteIconLibrary("Default", entries);
    std::ofstream(argv[1], std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    return 0;
}
