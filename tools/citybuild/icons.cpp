/*
 * Draws the builder's pictures in memory with Qt. Icons are painted on a 32 by 32 magenta ground,
 * turned into BMP bytes, gathered as library entries and written out one file per library. Magenta
 * marks the see-through pixels, so the discs and pins that border on it are drawn without
 * antialiasing. Banners take a separate path: the caller gets JPEG bytes and no file is written.
 */
#include "icons.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>

#include <optional>
#include <stdexcept>

#include "cartography.h"
#include "map/model/cp1251.h"
#include "map/render/icon_file.h"

namespace urbis::citybuild {

namespace {

constexpr int kSize = 32;
constexpr QRgb kKey = 0xFFFF00FF;  // the see-through colour: magenta

// BMP is lossless and the image carries no alpha here, so the key colour reaches the library
// exactly and is the only mark of transparency.
std::vector<uint8_t> Bmp(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    return {bytes.begin(), bytes.end()};
}

// A round badge in `fill` with the icon drawn in white on it.
QImage Badge(QSvgRenderer* icon, QColor fill) {
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(kKey);
    QPainter p(&image);
    // No antialiasing at the rim: blended pixels would not match the key colour.
    p.setPen(QPen(fill.darker(150), 2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, kSize - 5, kSize - 5));
    if (icon && icon->isValid()) {
        p.setRenderHint(QPainter::Antialiasing);
        QImage glyph(20, 20, QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
        {
            QPainter g(&glyph);
            g.setRenderHint(QPainter::Antialiasing);
            icon->render(&g, QRectF(0, 0, 20, 20));
            // SourceIn keeps the alpha of the drawn icon and replaces its colour, so an icon of
            // another colour comes out white with its soft edges intact.
            g.setCompositionMode(QPainter::CompositionMode_SourceIn);
            g.fillRect(glyph.rect(), Qt::white);
        }
        p.drawImage(6, 6, glyph);
    }
    return image;
}

// A map pin: the firm markers.
QImage Pin(QColor fill) {
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(kKey);
    QPainter p(&image);
    p.setPen(QPen(fill.darker(160), 2));
    p.setBrush(fill);
    QPolygonF shape;
    // The tip is at the bottom centre; the head drawn next covers the triangle's flat top at y =
    // 17.
    shape << QPointF(16, 31) << QPointF(7, 17) << QPointF(25, 17);
    p.drawPolygon(shape);
    p.drawEllipse(QRectF(6, 2, 20, 20));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(12, 8, 8, 8));
    return image;
}

void Write(const QString& path, const std::string& name, const std::vector<TIconEntry>& entries) {
    // Built before the file is opened, because opening empties an existing library.
    const std::vector<uint8_t> bytes = WriteIconLibrary(name, entries);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
        throw std::runtime_error("cannot write " + path.toStdString());
}

TIconEntry Entry(const std::string& name, const QImage& image) {
    return {cp1251::FromUtf8(name), static_cast<int32_t>(0xFF00FF), true, Bmp(image)};
}

}  // namespace

void WriteIconLibraries(const QString& outDir, const std::string& makiDir) {
    std::vector<TIconEntry> notes;
    const QDir maki(QString::fromStdString(makiDir));
    // An empty path would make QDir mean the working directory, and stray .svg files there would
    // become icons.
    const QStringList files = makiDir.empty() ? QStringList() : maki.entryList({"*.svg"}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        QSvgRenderer icon(maki.filePath(file));
        const QString name = QFileInfo(file).completeBaseName().left(30);
        notes.push_back(Entry(name.toStdString(), Badge(&icon, QColor(40, 110, 190))));
    }
    // Without Maki the icons of notable places still exist, as plain marks.
    if (notes.empty()) {
        const std::vector<std::string> names = NotableIcons();
        // Steps of 37 degrees keep neighbours apart: 0, 37, 74, and the eleventh wraps from 370 to
        // 10. No hue repeats within 360 names.
        for (size_t i = 0; i < names.size(); ++i)
            notes.push_back(Entry(names[i], Badge(nullptr, QColor::fromHsv(static_cast<int>(i * 37 % 360), 180, 200))));
    }
    Write(QDir(outDir).filePath("Default.lib"), "Default", notes);

    // "1" and "0": firm markers before and after a look; "2": real-estate offers.
    std::vector<TIconEntry> signs = {Entry("1", Pin(QColor(210, 40, 40))), Entry("0", Pin(QColor(40, 90, 200))),
                                     Entry("2", Pin(QColor(235, 140, 20)))};
    for (const char* name : {"bus", "rail", "rail-light", "airport", "fuel", "parking", "hospital", "pharmacy"}) {
        // Without Maki a plain mark, and no attempt to read a file that is not there.
        std::optional<QSvgRenderer> icon;
        if (!makiDir.empty()) icon.emplace(maki.filePath(QString::fromLatin1(name) + ".svg"));
        // The entry is added even when the .svg cannot be loaded: Badge checks isValid and leaves
        // a plain disc, so the set of names stays the same.
        signs.push_back(Entry(name, Badge(icon ? &*icon : nullptr, QColor(30, 140, 90))));
    }
    Write(QDir(outDir).filePath("Znaki.lib"), "ZNAK", signs);
}

QByteArray FreeBanner(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    // Each banner in its own colours, so that a page of them reads as several.
    static int made = 0;
    // The counter outlives the call, so equal sizes still give different pictures: hues 0, 67, 134
    // and so on.
    const int hue = (made++ * 67) % 360;
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor::fromHsv(hue, 30, 252));
    g.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 60, 240));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(QColor(120, 140, 170), 3));
    // The inset keeps the 3-pixel pen inside the image: at width 100 the side lines are centred on
    // x = 1 and 98 and cover 0..2 and 97..99.
    p.drawRect(image.rect().adjusted(1, 1, -2, -2));
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    // A 468 by 60 banner gets min(20, 29) = 20 pixels; a 100 by 100 one would get 6 and is raised
    // to 12.
    font.setPixelSize(std::max(12, std::min(height / 3, width / 16)));
    p.setFont(font);
    p.setPen(QColor(50, 70, 110));
    p.drawText(image.rect().adjusted(8, 4, -8, -4), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("Здесь может быть ваша реклама"));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

}  // namespace urbis::citybuild
