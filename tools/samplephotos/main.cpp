// Pictures for the demo city's sample real-estate offers, drawn here so that
// no one's photograph is needed: house facades and flat plans, each labelled
// "Пример", written as JPEG and Windows bitmap files named "house-…" and "flat-…".
// Usage: urbis-samplephotos OUTDIR
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

#include "common/command_line.h"

namespace {

// Sizes follow `area`: a picture 480 high gets a band 80 high and letters of 30 pixels. The band
// is translucent and covers what lies beneath, so callers draw it last.
void Label(QPainter& p, const QRect& area, const QString& caption) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(area.height() / 16);
    font.setBold(true);
    p.setFont(font);
    const QRect band(area.left(), area.bottom() - area.height() / 6, area.width(), area.height() / 6);
    p.fillRect(band, QColor(0, 0, 0, 150));
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, QStringLiteral("Пример — ") + caption);
}

// The same variant gives the same picture; wall colour, floors, columns and width all derive from
// it. The ground line is at y = 400, and walls are measured upwards from there.
QImage Facade(int variant) {
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 480);
    sky.setColorAt(0, QColor(0x8E, 0xC5, 0xF0));
    sky.setColorAt(1, QColor(0xE4, 0xF2, 0xFB));
    p.fillRect(image.rect(), sky);
    p.fillRect(QRect(0, 400, 640, 80), QColor(0x7A, 0x9A, 0x5A));
    static const QColor kWalls[] = {QColor(0xD9, 0xB3, 0x8C), QColor(0xC8, 0xC8, 0xC0), QColor(0xB8, 0x6B, 0x4B),
                                    QColor(0xE8, 0xDC, 0xB0)};
    const QColor wall = kWalls[variant % 4];
    // Variants 0 to 3 give 3, 5, 7 and 9 floors and 4, 5, 6 and 4 columns.
    const int floors = 3 + variant % 4 * 2, columns = 4 + variant % 3;
    // A floor takes 36 pixels, plus 20 above the top windows. Nine floors put the top at 400 - 324
    // - 20 = 56, which still leaves room for the roof strip of 12; two more floors would not fit.
    const int top = 400 - floors * 36 - 20, left = 120 - variant % 3 * 20, width = 640 - 2 * left;
    p.fillRect(QRect(left, top, width, 400 - top), wall);
    p.setPen(QPen(wall.darker(140), 2));
    p.drawRect(QRect(left, top, width, 400 - top));
    p.fillRect(QRect(left - 10, top - 12, width + 20, 12), wall.darker(160));
    for (int f = 0; f < floors; ++f)
        for (int c = 0; c < columns; ++c) {
            const int w = width / columns;
            // The window is the middle half of its column: with a width of 400 and 4 columns, w is
            // 100 and the first window starts 25 in and is 50 wide.
            const QRect window(left + c * w + w / 4, top + 20 + f * 36, w / 2, 22);
            // A window is lit when the sum divides by 5, which scatters the lit ones without
            // random numbers. Variant 0 lights two: floor 0, column 0 and floor 2, column 3,
            // counted from the top left.
            p.fillRect(window, (f + c + variant) % 5 ? QColor(0x4A, 0x6F, 0x99) : QColor(0xF5, 0xD7, 0x6E));
            p.setPen(QPen(Qt::white, 2));
            p.drawRect(window);
        }
    // Painted after the windows, because in some variants a lowest-row window lies where the door
    // goes.
    p.fillRect(QRect(300, 360, 40, 40), QColor(0x5A, 0x3A, 0x22));
    Label(p, image.rect(), QStringLiteral("фасад дома"));
    return image;
}

// Draws the outer walls, then the inner walls, furniture and room names, placing most of them
// relative to `split`.
QImage FlatPlan(int variant) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(0xFA, 0xF7, 0xEF));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 6));
    const QRect outer(60, 40, 520, 340);
    p.drawRect(outer);
    // Variants 0 to 3 put the wall at x = 220, 260, 300 and 340. The furniture to its right ends
    // at split + 200, so at variant 4 it would reach the outer wall.
    const int split = 220 + variant * 40;
    // Stops 90 pixels short of the lower wall to leave a passage; the next line leaves one of 60
    // beside this wall.
    p.drawLine(split, outer.top(), split, outer.bottom() - 90);
    p.drawLine(outer.left(), 220, split - 60, 220);
    p.drawLine(split, 240, outer.right(), 240);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0, 0xE4, 0xF2));
    p.drawRect(QRect(outer.left() + 20, outer.top() + 20, 90, 60));
    p.setBrush(QColor(0xE9, 0xC9, 0x9A));
    p.drawRoundedRect(QRect(split + 40, outer.top() + 40, 160, 100), 12, 12);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(20);
    p.setFont(font);
    // Text is drawn with the pen, which was switched off for the furniture; without a new one the
    // names would not appear.
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawText(QRect(outer.left(), 230, split - outer.left(), 40), Qt::AlignCenter, QStringLiteral("кухня"));
    p.drawText(QRect(split, 260, outer.right() - split, 40), Qt::AlignCenter, QStringLiteral("комната"));
    p.drawText(QRect(outer.left(), 100, split - outer.left(), 40), Qt::AlignCenter, QStringLiteral("прихожая"));
    Label(p, image.rect(), QStringLiteral("план квартиры"));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QGuiApplication is constructed, so this must come first.
    // It lets the tool run without a display, and a value the user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    urbis::InstallToolLanguage();
    urbis::TCommandLine commandLine(
        QStringLiteral("urbis-samplephotos"), QStringLiteral("OUTDIR"),
        QCoreApplication::translate("SamplePhotos",
                                    "Рисует в OUTDIR фасады домов и планы квартир для примеров предложений\n"
                                    "недвижимости (urbis-citybuild --offer-photos OUTDIR)."));
    if (const int status = commandLine.Parse(argc, argv); status != urbis::kGoOn) return status;
    if (commandLine.Positional().size() != 1) return commandLine.UsageMistake();
    const QDir out(commandLine.Positional().first());
    // Creates missing parent directories as well, and succeeds when the directory already exists.
    if (!out.mkpath(QStringLiteral("."))) {
        urbis::PrintError(QCoreApplication::translate("SamplePhotos", "urbis-samplephotos: не удалось создать %1")
                              .arg(out.path()) + QLatin1Char('\n'));
        return 1;
    }
    // Houses ("house-…") and flats ("flat-…"), four of each; every third
    // is a bitmap, the others JPEG.
    for (int i = 0; i < 8; ++i) {
        // Odd numbers are flats and even ones houses, so i / 2 runs through variants 0 to 3 for
        // each kind.
        const bool flat = i % 2;
        const QImage image = flat ? FlatPlan(i / 2) : Facade(i / 2);
        const bool bmp = i % 3 == 2;
        // For i = 5 this gives "flat-03.bmp": odd, 5 / 2 + 1 = 3, and 5 % 3 == 2. The name is
        // filled in before the directory is joined on, so a percent sign in OUTDIR is left alone.
        const QString name = out.filePath(QStringLiteral("%1-%2.%3")
                                              .arg(flat ? "flat" : "house")
                                              .arg(i / 2 + 1, 2, 10, QLatin1Char('0'))
                                              .arg(bmp ? "bmp" : "jpg"));
        // The first failure ends the run with status 1; pictures already written stay. -1 means
        // the format's default quality.
        if (!image.save(name, bmp ? "BMP" : "JPEG", bmp ? -1 : 85)) {
            urbis::PrintError(QCoreApplication::translate("SamplePhotos", "urbis-samplephotos: не удалось записать %1")
                                  .arg(name) + QLatin1Char('\n'));
            return 1;
        }
    }
    return 0;
}
