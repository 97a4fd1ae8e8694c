/*
 * Lays the map out on sheets and prints them. PrintMetrics turns the page and margins into device
 * pixels, PlanSheets turns the print scale into map windows or an error, and PrintTo walks the
 * plan, calling PrintPage for each sheet or PrintLayout for a picture of how they divide the map.
 * Within a page, f is millimetres of paper per map unit; the scale text, the scale bar and the map
 * drawing derive from it. Print wraps this in PrintSafely, which for PDF writes under a temporary
 * name and renames the file only once it is complete.
 */
#include "map/interact/map_print.h"
#include "map/render/scale_bar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QRandomGenerator>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace urbis {

namespace {

int Round(double v) { return static_cast<int>(std::lround(v)); }

// Sheet sizes and counts come from typed scales: anything not finite or out
// of all proportion is refused before it reaches a loop or a division.
bool Sensible(double v) { return std::isfinite(v) && v > 0 && v < 1e12; }

QString ZeroSheetText() {
    return QCoreApplication::translate("urbis::TMapPrinter", "Лист получается нулевого размера: задайте масштаб печати (например, 1:10000) или измените поля листа.");
}

}  // namespace

QFont PrintFont(const QString& face, int points) {
    QFont font(face);
    font.setPointSize(points);
    return font;
}

TPrintMetrics PrintMetrics(const tMpxMapPrinterSettings& s, int dpiX, QSize page) {
    TPrintMetrics m;
    // Pixels per millimetre: 300 dpi gives 11.81, so a 10 mm margin becomes 118 pixels. A reported
    // 0 dpi counts as 1, which keeps Ppm above zero.
    m.Ppm = std::max(dpiX, 1) / 25.4;
    m.PageWidth = page.width();
    m.PageHeight = page.height();
    m.ML = Round(s.LeftMargin * m.Ppm);
    m.MR = Round(s.RightMargin * m.Ppm);
    m.MT = Round(s.TopMargin * m.Ppm);
    m.MB = Round(s.BottomMargin * m.Ppm);
    m.BW = Round(s.BorderWidth * m.Ppm);
    // Doubled before rounding, so it can differ from 2 * BW by a pixel: 0.2 mm at 300 dpi gives BW
    // = 2 but frame = 5. PW and PH may come out zero or negative here; PlanSheets refuses such a
    // sheet.
    const int frame = Round(s.BorderWidth * m.Ppm * 2);
    m.PW = m.PageWidth - m.ML - m.MR - frame;
    m.PH = m.PageHeight - m.MT - m.MB - frame;
    return m;
}

// The map window of a single sheet. Except for S_Current it is centred on the view, and one map
// unit takes one millimetre of paper at the map's own scale.
QRectF CurrentSheetWindow(const tMpxMapPrinterSettings& s, const TPrintMetrics& m, const TPrintView& view,
                          int32_t mapMashtab) {
    const double cx = view.CentreX(), cy = view.CentreY();
    const double pwMm = m.PWmm(), phMm = m.PHmm();
    auto around = [&](double hw, double hh) { return QRectF(QPointF(cx - hw, cy - hh), QPointF(cx + hw, cy + hh)); };
    if (s.MashtabPrint == S_Current) {
        // The view's scale is pixels per 100 map units: 1000 pixels at scale 50 show 2000 units.
        // The window keeps the screen's width but takes its height from the paper's proportions.
        const double w = view.ClientWidth * 100.0 / view.Scale;
        return QRectF(view.XWind, view.YWind, w, m.PW > 0 ? w * m.PH / m.PW : 0);
    }
    if (s.MashtabPrint == S_Custom && mapMashtab != 0) {
        // A map of 1:5000 printed at 1:10000 gives g = 2, so 190 mm of paper cover 380 units, 190
        // on either side of the centre.
        const double g = static_cast<double>(s.CustomMashtab()) / mapMashtab;
        return around(Round(pwMm / 2 * g), Round(g * phMm / 2));
    }
    return around(Round(pwMm / 2), Round(phMm / 2));
}

// Follows the same three cases as CurrentSheetWindow but returns only a size, since these sheets
// are laid out from the map's corner. Whole sides are rounded here, halves there, so the two can
// differ slightly.
QSizeF AllMapSheetSize(const tMpxMapPrinterSettings& s, const TPrintMetrics& m, const TPrintView& view,
                       int32_t mapMashtab) {
    const double pwMm = m.PWmm(), phMm = m.PHmm();
    if (s.MashtabPrint == S_Current) {
        const double w = view.ClientWidth * 100.0 / view.Scale;
        return QSizeF(Round(w), m.PW > 0 ? Round(w * m.PH / m.PW) : 0);
    }
    if (s.MashtabPrint == S_Custom && mapMashtab != 0) {
        const double g = static_cast<double>(s.CustomMashtab()) / mapMashtab;
        return QSizeF(Round(pwMm * g), Round(g * phMm));
    }
    return QSizeF(Round(pwMm), Round(phMm));
}

TPrintPlan PlanSheets(const tMpxMapPrinterSettings& s, const TPrintMetrics& m, const TPrintView& view,
                      int32_t mapMashtab, const QRectF& extents) {
    TPrintPlan plan;
    if (m.PW <= 0 || m.PH <= 0) {
        plan.Error = QCoreApplication::translate("urbis::TMapPrinter", "Поля листа шире самого листа: для карты не остаётся места.");
        return plan;
    }
    // Written as !(Scale > 0) so that NaN is refused along with zero and negative values, before
    // the scale is divided by.
    if (s.MashtabPrint == S_Current && (!(view.Scale > 0) || view.ClientWidth <= 0)) {
        plan.Error = ZeroSheetText();
        return plan;
    }
    if (s.PrintRegion == CurrentEkran) {
        const QRectF window = CurrentSheetWindow(s, m, view, mapMashtab);
        if (!Sensible(window.width()) || !Sensible(window.height())) {
            plan.Error = ZeroSheetText();
            return plan;
        }
        plan.Sheets.push_back({1, 1, window});
        plan.Columns = plan.Rows = 1;
        return plan;
    }
    const QSizeF sheet = AllMapSheetSize(s, m, view, mapMashtab);
    plan.SheetWidth = sheet.width();
    plan.SheetHeight = sheet.height();
    if (!Sensible(sheet.width()) || !Sensible(sheet.height())) {
        plan.Error = ZeroSheetText();
        return plan;
    }
    const double minX = extents.left(), minY = extents.top(), maxX = extents.right(), maxY = extents.bottom();
    // The counts the loops below will reach, known before they run.
    const double columns = maxX > minX ? std::ceil((maxX - minX) / sheet.width()) : 0;
    // A map 1000 units wide on sheets of 300 needs ceil(3.33) = 4 columns; extents with no width
    // or height give a count of 0 and no sheets.
    const double rows = maxY > minY ? std::ceil((maxY - minY) / sheet.height()) : 0;
    // Compared as doubles, before the casts to int below, where a huge count would not fit.
    if (columns * rows > kMaxPrintSheets) {
        plan.Error = QCoreApplication::translate("urbis::TMapPrinter", "Карта в этом масштабе займёт %1 листов, а печатается не больше %2. "
                                    "Выберите более мелкий масштаб или один лист (X, Y).")
                         .arg(static_cast<qlonglong>(columns * rows))
                         .arg(kMaxPrintSheets);
        return plan;
    }
    plan.Columns = static_cast<int>(columns);
    plan.Rows = static_cast<int>(rows);
    // A single sheet is picked only when both numbers are set; with either at 0 every sheet is
    // planned.
    const bool one = s.PageX != 0 && s.PageY != 0;
    for (int row = 1; row <= plan.Rows; ++row) {
        const double y = minY + (row - 1) * sheet.height();
        for (int column = 1; column <= plan.Columns; ++column) {
            const double x = minX + (column - 1) * sheet.width();
            if (one && (column != s.PageX || row != s.PageY)) continue;
            plan.Sheets.push_back({column, row, QRectF(x, y, sheet.width(), sheet.height())});
        }
    }
    if (one && plan.Sheets.empty())
        plan.Error = QCoreApplication::translate("urbis::TMapPrinter", "Листа %1–%2 на карте нет: в этом масштабе она занимает %3 × %4 листов.")
                         .arg(s.PageX)
                         .arg(s.PageY)
                         .arg(plan.Columns)
                         .arg(plan.Rows);
    return plan;
}

// Rounds to the nearest hundred: 1:5000 with f = 0.5 gives 5000 / 0.5 = 10000, and 4950 is shown
// as 1:5000.
QString ScaleText(int32_t mapMashtab, double f) {
    return QStringLiteral("1:") + QString::number(static_cast<qlonglong>(std::llround(mapMashtab / f / 100)) * 100);
}

// mapMashtab / 1000 is the metres one millimetre stands for at the map's scale. For 1:4950 and f =
// 1 ten millimetres are 49.5 m, and the 5 % allowance hands 51.975 to RoundScaleLength, which
// brings 50 within reach.
double ScaleBarBlockMetres(int32_t mapMashtab, double f) {
    // A sheet's scale is rarely exact (1:4950 prints as "1:5000"): a block may
    // grow to 10.5 mm to take the round figure just above.
    return RoundScaleLength(mapMashtab / 1000.0 * 10 / f * 1.05);
}

// The unit is chosen from the step, not from the label's own value, so one bar does not mix units.
// Steps of 200 m make 6 * 200 = 1200, and block 2 reads 0.4 km; steps of 100 m make 600, and it
// reads 200 m.
QString ScaleBarLabel(int block, int32_t mapMashtab, double f) {
    const double step = ScaleBarBlockMetres(mapMashtab, f), metres = block * step;
    const QLocale locale;
    // One unit along the bar: kilometres once its last label (6 blocks) reaches one.
    if (6 * step >= 1000)
        return QCoreApplication::translate("ScaleBar", "%1 км").arg(locale.toString(metres / 1000, 'g', 6));
    return QCoreApplication::translate("ScaleBar", "%1 м").arg(locale.toString(metres, 'g', 6));
}

QString SheetNumberText(int column, int row) {
    return QCoreApplication::translate("urbis::TMapPrinter", "лист %1–%2").arg(column).arg(row);
}

bool LandscapeSheet(const tMpxMapPrinterSettings& s, const TPrintView& view, const QRectF& extents) {
    if (s.Orientation != SheetByView) return s.Orientation == SheetLandscape;
    if (s.PrintRegion == AllMap) return extents.width() > extents.height();
    return view.ClientWidth > view.ClientHeight;
}

QString LayoutCaption(int32_t mapMashtab, double fs) {
    return QCoreApplication::translate("urbis::TMapPrinter", "Макет распечатки карты масштаба ") + ScaleText(mapMashtab, fs);
}

// ---- the printer ----------------------------------------------------------------------------

TMapPrinter::TMapPrinter(const TDataMap& map, TMapRenderSettings drawing, TMpxIcon* icons,
                         const TMpxMapIndex* index)
    : m_map(map), m_drawing(std::move(drawing)), m_icons(icons), m_index(index) {
    // Paper has no blinking and none of the screen's own drawing.
    m_drawing.Blink.clear();
    m_drawing.BlinkOn = false;
    m_drawing.Rules.OnBeforeRisovan = nullptr;
    m_drawing.Rules.OnPaintBackground = nullptr;
    m_drawing.Rules.OnAfterRisovan = nullptr;
}

TPrintPlan TMapPrinter::Plan(const TPrintMetrics& m) const {
    const QRectF extents(QPointF(m_map.MinX(), m_map.MinY()), QPointF(m_map.MaxX(), m_map.MaxY()));
    return PlanSheets(Settings, m, View, m_map.Mashtab(), extents);
}

// In page coordinates, so it has to be applied before the painter moves to the margin corner.
// QRect takes its second point as the last pixel inside, hence the - 1: a 2480 pixel page with
// margins of 118 and a frame of 6 runs from 124 to 2355, which is 2232 wide, the same as PW.
QRect TMapPrinter::ClipRect(const TPrintMetrics& m) const {
    return QRect(QPoint(m.ML + m.BW, m.MT + m.BW),
                 QPoint(m.PageWidth - m.MR - m.BW - 1, m.PageHeight - m.MB - m.BW - 1));
}

void TMapPrinter::DrawPaper(QPainter& p, const TPrintMetrics& m) {
    // In sheet coordinates: the origin is the printed area's corner.
    const QRect area(0, 0, m.PW + 2 * m.BW, m.PH + 2 * m.BW);
    const QImage& texture = Settings.PaperTexture();
    if (texture.isNull() || texture.width() <= 0 || texture.height() <= 0) {
        p.fillRect(area, Settings.PaperColor);
        return;
    }
    const int w = texture.width(), h = texture.height();
    const int nx = std::max(1, Round(static_cast<double>(m.PW) / w));
    const int ny = std::max(1, Round(static_cast<double>(m.PH) / h));
    // The loops run one tile past nx and ny because those are rounded: 1000 pixels over tiles of
    // 300 give nx = 3, and the fourth tile covers the last 100. What goes past the edge is cut by
    // the clip set in PrintPage.
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) p.drawImage(QPoint(i * w, j * h), texture);
}

// Works in coordinates of the whole page and draws into the margins, so PrintPage calls it before
// setting the clip and moving the origin.
void TMapPrinter::DrawDecorations(QPainter& p, const TPrintMetrics& m, double f, int column, int row) {
    const tMpxMapPrinterSettings& s = Settings;
    const int W = m.PageWidth, H = m.PageHeight;
    const double ppm = m.Ppm;
    p.save();
    p.setBrush(Qt::NoBrush);
    if (s.Border) {
        const int r1 = Round(ppm);
        p.setPen(QPen(s.BorderColor, m.BW, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(QRectF(QPointF(m.ML - r1, m.MT - r1), QPointF(W - m.MR + r1, H - m.MB + r1)));
    }
    if (s.Title && !PrintTitle.isEmpty()) {
        p.setFont(s.TitleFont.Font);
        const QFontMetrics fm(s.TitleFont.Font, p.device());
        // The title needs room above the frame and is left out without it: a top margin of 60
        // pixels less a text height of 50, 12 for the millimetre and 6 for the border gives -8.
        const int y = m.MT - fm.height() - Round(ppm) - Round(ppm * s.BorderWidth);
        if (y > 0) {
            p.setPen(s.TitleFont.Color);
            p.drawText(QPoint(m.ML, y + fm.ascent()), PrintTitle);
        }
    }
    const int32_t mashtab = m_map.Mashtab();
    if (s.ScaleBar && mashtab != 0 && ScaleBarBlockMetres(mashtab, f) > 0) {
        // Blocks of a round figure of metres: up to 10 mm of paper each.
        const int d = Round(ppm * 10 * ScaleBarBlockMetres(mashtab, f) / (mashtab / 1000.0 * 10 / f)), c = Round(ppm * 2);
        // d is the length of a block in pixels: at 300 dpi, 1:5000 and f = 1, ten millimetres are
        // 50 m, so a 50 m block is 118 pixels and the eight take 944.
        const int x0 = W + Round(ppm) - m.MR - 8 * d;  // the bar ends at the frame's corner
        const int y1 = H + Round(ppm) - m.MB;
        const QFont font = PrintFont(QString::fromStdString(m_drawing.Options.FontSystem), 8);
        const QFontMetrics fm(font, p.device());
        p.setFont(font);
        for (int e = 0; e < 8; ++e) {
            const int x = x0 + e * d;
            p.setPen(QPen(Qt::black, m.BW, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            if (e % 2) {
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRect(x, y1, d, c));
                continue;
            }
            p.setBrush(Qt::black);
            p.drawRect(QRect(x, y1, d, c));
            p.drawLine(QPoint(x, y1), QPoint(x, y1 + c + c / 2));
            p.setPen(Qt::black);
            p.drawText(QPoint(x + 3, y1 + c + c / 2 + 3 + fm.ascent()), ScaleBarLabel(e, mashtab, f));
        }
        p.setBrush(Qt::NoBrush);
    }
    // The layout has its own caption with the scale of the real sheets; the f of this page would
    // give the scale of the reduced picture instead.
    if (s.Mashtab && mashtab != 0 && !m_layout) {
        const QString text = ScaleText(mashtab, f);
        p.setFont(s.MashtabFont.Font);
        const QFontMetrics fm(s.MashtabFont.Font, p.device());
        const int x = W / 2 - fm.horizontalAdvance(text) / 2;
        const int y = H + Round(ppm * 11) - m.MB;
        // Drawn only if the whole line fits above the page's bottom edge, so a bottom margin under
        // 11 mm plus the text height drops it without an error.
        if (y + fm.height() < H) {
            p.setPen(s.MashtabFont.Color);
            p.drawText(QPoint(x, y + fm.ascent()), text);
        }
    }
    if (s.PrintRegion == AllMap) {
        const QString text = SheetNumberText(column, row);
        const QFont font = PrintFont(QStringLiteral("Arial"), 8);
        p.setFont(font);
        const QFontMetrics fm(font, p.device());
        // Under the frame's right-hand corner.
        const int x = W - m.MR - fm.horizontalAdvance(text);
        const int y = H + Round(ppm * 11) - m.MB;
        if (y + fm.height() < H) {
            p.setPen(Qt::black);
            p.drawText(QPoint(x, y + fm.ascent()), text);
        }
    }
    p.restore();
}

void TMapPrinter::PrintPage(QPainter& p, const TPrintMetrics& m, double x1, double y1, double x2, double y2,
                            int column, int row) {
    // The smaller ratio keeps the whole window on the sheet: 190 x 270 mm for 380 x 600 units give
    // min(0.5, 0.45) = 0.45. The window must have some width and height; PlanSheets and
    // PrintLayout check that beforehand.
    const double f = std::min(m.PWmm() / std::fabs(x2 - x1), m.PHmm() / std::fabs(y2 - y1));
    DrawDecorations(p, m, f, column, row);
    p.save();
    p.setClipRect(ClipRect(m));
    p.translate(m.ML, m.MT);
    DrawPaper(p, m);

    TMapRenderSettings s = m_drawing;
    s.Size = QSize(m.PW + 2 * m.BW, m.PH + 2 * m.BW);
    s.XWind = static_cast<float>(x1);
    s.YWind = static_cast<float>(y1);
    s.Scale = f * 100;
    s.OutputFactor = m.Ppm;
    s.WidthMultiplier = m.Ppm;
    s.InterfaceScale = 1;  // the paper's sizes are its own, whatever the screen's density
    s.Options.UseGDIPlus = false;  // paper takes the plain back-end
    s.Print = TMapPrintDrawing{View.Scale, Settings.ConturOnly, Settings.PixelSize, Settings.NumberDom};
    const auto t0 = std::chrono::steady_clock::now();
    {
        TMapRenderJob job(m_map, s, m_icons, m_index);
        job.Render(p);
    }
    DrawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    p.restore();
}

void TMapPrinter::PrintLayout(QPainter& p, const TPrintMetrics& m, const TPrintPlan& plan) {
    const bool numbers = Settings.NumberDom;
    Settings.NumberDom = false;
    m_layout = true;
    // The destructor puts both values back on each way out, the early return below included.
    // PrintPage reads NumberDom from Settings and DrawDecorations reads m_layout, so the change
    // has to last until the map is drawn.
    struct TRestore {
        TMapPrinter& printer;
        bool numbers;
        ~TRestore() {
            printer.Settings.NumberDom = numbers;
            printer.m_layout = false;
        }
    } restore{*this, numbers};

    const double minX = m_map.MinX(), minY = m_map.MinY(), maxX = m_map.MaxX(), maxY = m_map.MaxY();
    if (!(maxX > minX) || !(maxY > minY) || plan.SheetWidth <= 0) return;
    const int32_t mashtab = m_map.Mashtab();
    if (mashtab != 0) {
        // The scale of the planned sheets, not of this page: 190 mm of paper over a sheet of 380
        // units gives 0.5, and a 1:5000 map is captioned 1:10000.
        const double fs = m.PWmm() / plan.SheetWidth;
        QFont font = Settings.MashtabFont.Font;
        font.setFamily(QStringLiteral("Arial Cyr"));
        font.setPointSize(14);
        const QString caption = LayoutCaption(mashtab, fs);
        const QFontMetrics fm(font, p.device());
        p.save();
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(m.PageWidth / 2 - fm.horizontalAdvance(caption) / 2, m.PageHeight + Round(m.Ppm * 7) - m.MB +
                                                                                   fm.ascent()),
                   caption);
        p.restore();
    }
    PrintPage(p, m, minX, minY, maxX, maxY, 1, 1);

    p.save();
    p.setClipRect(ClipRect(m));
    p.translate(m.ML, m.MT);
    // The same ratio PrintPage works out for the whole map, times pixels per millimetre, so the
    // grid falls on the map drawn beneath it.
    const double F = std::min(m.PWmm() / (maxX - minX), m.PHmm() / (maxY - minY)) * m.Ppm;
    const int pen = std::max(1, Round(m.Ppm * 0.17));
    const QFont font = PrintFont(QStringLiteral("Arial"), 9);
    const QFontMetrics fm(font, p.device());
    p.setFont(font);
    for (int row = 1; row <= plan.Rows; ++row)
        for (int column = 1; column <= plan.Columns; ++column) {
            const double x = minX + (column - 1) * plan.SheetWidth, y = minY + (row - 1) * plan.SheetHeight;
            const QPoint a(Round((x - minX) * F), Round((y - minY) * F));
            const QPoint b(Round((x + plan.SheetWidth - minX) * F), Round((y + plan.SheetHeight - minY) * F));
            p.setPen(QPen(Qt::black, pen));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(a, b));
            // Only the first row and the first column are labelled: the corner reads 1, the others
            // their column or their row.
            if (row != 1 && column != 1) continue;
            const QString label = QString::number(row == 1 ? column : row);
            const QRect box(a + QPoint(pen, pen), QSize(fm.horizontalAdvance(label), fm.height()));
            p.fillRect(box, Qt::white);
            p.setPen(Qt::black);
            p.drawText(QPoint(box.left(), box.top() + fm.ascent()), label);
        }
    p.restore();
}

bool TMapPrinter::PrintTo(QPainter& painter, int dpiX, const std::function<bool()>& newPage, bool layout,
                          QString* error) {
    QPaintDevice* device = painter.device();
    const TPrintMetrics m = PrintMetrics(Settings, dpiX, QSize(device->width(), device->height()));
    const TPrintPlan plan = Plan(m);
    if (!plan.Ok()) {
        if (error) *error = plan.Error;
        return false;
    }
    DrawSeconds = 0;
    if (layout) {
        if (Settings.PrintRegion == AllMap) PrintLayout(painter, m, plan);
        return true;
    }
    bool first = true;
    for (const TPrintSheet& sheet : plan.Sheets) {
        // The painter already stands on the first page, so newPage is called only between sheets;
        // calling it for the first would put out a blank one.
        if (!first && !newPage()) {
            if (error) *error = QCoreApplication::translate("urbis::TMapPrinter", "Принтер не принял следующий лист.");
            return false;
        }
        first = false;
        const QRectF& w = sheet.Window;
        PrintPage(painter, m, w.left(), w.top(), w.right(), w.bottom(), sheet.Column, sheet.Row);
    }
    return true;
}

bool TMapPrinter::Print(QPrinter& printer, bool layout, QString* error) {
    const QRectF extents(QPointF(m_map.MinX(), m_map.MinY()), QPointF(m_map.MaxX(), m_map.MaxY()));
    // Set before the painter begins, because PrintTo takes its metrics from the device's width and
    // height, and they depend on the orientation.
    printer.setPageOrientation(LandscapeSheet(Settings, View, extents) ? QPageLayout::Landscape : QPageLayout::Portrait);
    return PrintSafely(
        printer,
        [&](QString* why) {
            QPainter painter;
            if (!painter.begin(&printer)) {
                if (why) *why = QCoreApplication::translate("urbis::TMapPrinter", "Не удалось начать печать.");
                return false;
            }
            bool ok = PrintTo(painter, printer.resolution(), [&printer] { return printer.newPage(); }, layout, why);
            // end() stands first in the condition so that it runs even after a failure; its own
            // failure is reported only if nothing went wrong earlier.
            if (!painter.end() && ok) {
                ok = false;
                if (why) *why = QCoreApplication::translate("urbis::TMapPrinter", "Печать не завершилась.");
            }
            return ok;
        },
        error);
}

// For a PDF the printer is pointed at a temporary file that takes the target's name only after
// CommitPdf accepts it. On a failure before that, the temporary file is removed when file goes out
// of scope. Other output goes straight to the printer, whose state is checked afterwards.
bool PrintSafely(QPrinter& printer, const std::function<bool(QString* error)>& print, QString* error) {
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    const QString target = printer.outputFileName();
    if (!toFile) {
        if (!print(error)) return false;
        if (printer.printerState() == QPrinter::Error) {
            if (error) *error = QCoreApplication::translate("urbis::TMapPrinter", "Принтер «%1» сообщил об ошибке печати.").arg(printer.printerName());
            return false;
        }
        return true;
    }
    if (target.isEmpty()) {
        if (error) *error = QCoreApplication::translate("urbis::TMapPrinter", "Не задано имя файла PDF.");
        return false;
    }
    TSafeOutputFile file(target);
    if (file.TemporaryPath().isEmpty()) {
        if (error) *error = CannotWriteMessage(target);
        return false;
    }
    printer.setOutputFileName(file.TemporaryPath());
    QString why;
    bool ok = print(&why);
    // The caller's printer gets its own file name back whether or not printing worked.
    printer.setOutputFileName(target);
    if (!ok) {
        // A PDF that could not even begin is a file that cannot be written.
        if (error) *error = QFileInfo::exists(file.TemporaryPath()) && !why.isEmpty() ? why : CannotWriteMessage(target);
        return false;
    }
    return file.CommitPdf(error);
}

// ---- writing a file whole or not at all ------------------------------------------------------

QString CannotWriteMessage(const QString& path) {
    return QCoreApplication::translate("urbis::TMapPrinter", "Не удалось записать файл «%1». Проверьте, что папка существует и открыта для записи "
                          "и что на диске есть место.")
        .arg(QDir::toNativeSeparators(path));
}

// The temporary file sits in the target's own folder, so that the final rename need not cross file
// systems. No file is created here: up to 16 random names are tried until one is not taken. If
// none is found the path stays empty, which PrintSafely checks.
TSafeOutputFile::TSafeOutputFile(const QString& target) : m_target(target) {
    const QFileInfo info(target);
    const QDir dir = info.dir();
    for (int attempt = 0; attempt < 16 && m_temporary.isEmpty(); ++attempt) {
        const QString name = QStringLiteral(".%1.%2.part")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(dir.filePath(name))) m_temporary = dir.filePath(name);
    }
}

TSafeOutputFile::~TSafeOutputFile() {
    if (!m_committed && !m_temporary.isEmpty()) QFile::remove(m_temporary);
}

bool TSafeOutputFile::CommitPdf(QString* error) {
    QFile file(m_temporary);
    bool whole = false;
    if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
        // A PDF written to its end closes with its trailer.
        file.seek(std::max<qint64>(0, file.size() - 1024));
        // The end marker is looked for in the last 1024 bytes only; a shorter file is read whole.
        whole = file.readAll().contains("%%EOF");
    }
    file.close();
    if (!whole || std::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) != 0) {
        if (error) *error = CannotWriteMessage(m_target);
        return false;
    }
    m_committed = true;
    return true;
}

}  // namespace urbis
