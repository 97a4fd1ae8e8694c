// Printing the map: one sheet round the current view, or the whole map cut
// into numbered sheets, with a frame, a title, a scale bar, the scale as
// text and the sheet numbers; and the layout sheet that shows the whole map
// with the grid of its sheets. Sheets are drawn by the render job, the same
// drawing as the screen's, onto any QPainter: a printer (CUPS) or a PDF file.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "map/model/data_map.h"
#include "map/render/icon_library.h"
#include "map/render/render_job.h"
#include "map/view/map_index.h"

class QPainter;
class QPrinter;

namespace urbis {

enum TPrintRegion : uint8_t { CurrentEkran = 0, AllMap = 1 };
enum tScalePrint : uint8_t { S_x1 = 0, S_Current = 1, S_Custom = 2 };
// The sheet's orientation: the printed view's (wider than tall: landscape),
// or the user's own choice.
enum TSheetOrientation : uint8_t { SheetByView = 0, SheetPortrait = 1, SheetLandscape = 2 };

// A font with its colour, as a print setting keeps it.
struct TPrintFont {
    QFont Font;
    QColor Color = Qt::black;
};

// A font of the given face and size in points; sizes are what the paper shows.
QFont PrintFont(const QString& face, int points);

// What and how the map prints; lengths in millimetres.
class tMpxMapPrinterSettings {
public:
    int LeftMargin = 20, RightMargin = 10, TopMargin = 10, BottomMargin = 20;
    bool Border = true;
    float BorderWidth = 0.5f;  // frame and scale bar; also narrows the printed area
    QColor BorderColor = Qt::black;
    bool Title = true;
    TPrintFont TitleFont{PrintFont(QStringLiteral("Arial Cyr"), 13)};
    bool ScaleBar = true;
    QColor PaperColor = Qt::white;
    bool Grid = false;  // the dialog's sheet preview only
    QColor GridColor = Qt::black;
    bool Mashtab = false;  // the scale as text
    TPrintFont MashtabFont{PrintFont(QStringLiteral("Arial Cyr"), 11)};
    TPrintRegion PrintRegion = CurrentEkran;
    tScalePrint MashtabPrint = S_Custom;
    int PageX = 0, PageY = 0;  // AllMap: both non-zero prints that one sheet only
    bool NumberDom = false;
    bool ConturOnly = false;
    bool ShowDialogPrint = true;
    TSheetOrientation Orientation = SheetByView;
    double PixelSize = 0.2;  // printed millimetres per pixel of a note's picture

    // The chosen scale's denominator; a negative one is refused.
    int CustomMashtab() const { return m_customMashtab; }
    void SetCustomMashtab(int value) {
        if (value >= 0) m_customMashtab = value;
    }
    // A picture tiled over the printed area; a copy is kept.
    const QImage& PaperTexture() const { return m_texture; }
    void SetPaperTexture(const QImage& picture) { m_texture = picture.copy(); }

private:
    int m_customMashtab = 0;
    QImage m_texture;
};

// The printer's page as the sheets use it, in device pixels.
struct TPrintMetrics {
    double Ppm = 1;  // pixels per millimetre, both axes
    int PageWidth = 0, PageHeight = 0;
    int ML = 0, MR = 0, MT = 0, MB = 0;  // margins
    int BW = 0;                          // the frame's width
    int PW = 0, PH = 0;                  // the printable area
    double PWmm() const { return PW / Ppm; }
    double PHmm() const { return PH / Ppm; }
};
// From the printer's horizontal resolution and its printable page.
TPrintMetrics PrintMetrics(const tMpxMapPrinterSettings& settings, int dpiX, QSize page);

// The screen's view as printing needs it.
struct TPrintView {
    float XWind = 0, YWind = 0;
    double Scale = 100;  // pixels per 100 map units
    int ClientWidth = 1, ClientHeight = 1;
    // The map point at the view's centre.
    float CentreX() const { return static_cast<float>(XWind + ClientWidth * 50.0 / Scale); }
    float CentreY() const { return static_cast<float>(YWind + ClientHeight * 50.0 / Scale); }
};

struct TPrintSheet {
    int Column = 1, Row = 1;  // from 1
    QRectF Window;            // map units
};

// The sheets one print makes, in print order, or why none can be made.
struct TPrintPlan {
    std::vector<TPrintSheet> Sheets;
    double SheetWidth = 0, SheetHeight = 0;  // map units (AllMap)
    int Columns = 0, Rows = 0;               // of the whole grid (AllMap)
    QString Error;                           // the user's message when refused
    bool Ok() const { return Error.isEmpty(); }
};

// More sheets than this is a mistaken scale, not a print.
constexpr int kMaxPrintSheets = 2000;

// The window of the one CurrentEkran sheet.
QRectF CurrentSheetWindow(const tMpxMapPrinterSettings& s, const TPrintMetrics& m, const TPrintView& view,
                          int32_t mapMashtab);
// The sheet size in map units for AllMap.
QSizeF AllMapSheetSize(const tMpxMapPrinterSettings& s, const TPrintMetrics& m, const TPrintView& view,
                       int32_t mapMashtab);
// Every sheet a print prints (PageX/PageY pick one), with its column and row.
TPrintPlan PlanSheets(const tMpxMapPrinterSettings& s, const TPrintMetrics& m, const TPrintView& view,
                      int32_t mapMashtab, const QRectF& extents);

// The texts printed round a sheet.
QString ScaleText(int32_t mapMashtab, double paperMmPerUnit);  // "1:" + denominator rounded to hundreds
// The ground metres of one block of the sheet's scale bar: the longest round
// figure (1, 2 or 5 × 10ⁿ) that 10.5 mm of paper hold.
double ScaleBarBlockMetres(int32_t mapMashtab, double paperMmPerUnit);
// The label under block `block` (0, 2, 4, 6): its distance from the bar's
// start, in metres, or in kilometres when the bar's labels reach one.
QString ScaleBarLabel(int block, int32_t mapMashtab, double paperMmPerUnit);
// "лист 2–1": a sheet's column and row, in a form no reader takes for a scale.
QString SheetNumberText(int column, int row);
// Landscape when the printed region (the view, or the whole map) is wider than tall.
bool LandscapeSheet(const tMpxMapPrinterSettings& s, const TPrintView& view, const QRectF& extents);
QString LayoutCaption(int32_t mapMashtab, double sheetMmPerUnit);

// Prints a map: sheets, the layout sheet. The settings for drawing come
// from the host (its options, filter, categories and rules), as the screen
// draws; the printer adds the paper, the decorations and its own scale.
class TMapPrinter {
public:
    TMapPrinter(const TDataMap& map, TMapRenderSettings drawing, TMpxIcon* icons = nullptr,
                const TMpxMapIndex* index = nullptr);

    tMpxMapPrinterSettings Settings;
    QString PrintTitle;
    TPrintView View;

    // The sheets the current settings print on a page of these metrics.
    TPrintPlan Plan(const TPrintMetrics& m) const;

    // Prints the sheets ("Печатать") or the layout sheet ("Печать макета")
    // on the printer, one document. False with *error set when nothing (or
    // not all) could be printed.
    bool Print(QPrinter& printer, bool layout, QString* error);
    // The same on any paint device already begun by `painter`; `newPage`
    // starts the next sheet. The page is the painter's device.
    bool PrintTo(QPainter& painter, int dpiX, const std::function<bool()>& newPage, bool layout, QString* error);

    // One sheet showing the map window (x1, y1)-(x2, y2).
    void PrintPage(QPainter& p, const TPrintMetrics& m, double x1, double y1, double x2, double y2, int column,
                   int row);
    // The whole map on one sheet with the grid of the AllMap sheets.
    void PrintLayout(QPainter& p, const TPrintMetrics& m, const TPrintPlan& plan);

    // Seconds the last print spent drawing the map (not the decorations).
    double DrawSeconds = 0;

private:
    void DrawDecorations(QPainter& p, const TPrintMetrics& m, double f, int column, int row);
    void DrawPaper(QPainter& p, const TPrintMetrics& m);
    QRect ClipRect(const TPrintMetrics& m) const;

    const TDataMap& m_map;
    TMapRenderSettings m_drawing;
    TMpxIcon* m_icons;
    const TMpxMapIndex* m_index;
    bool m_layout = false;
};

// Writes a file through a temporary one beside it, renamed over the target
// only when the whole file was written: a failed print leaves nothing under
// the chosen name.
class TSafeOutputFile {
public:
    explicit TSafeOutputFile(const QString& target);
    ~TSafeOutputFile();  // removes the temporary file unless committed
    TSafeOutputFile(const TSafeOutputFile&) = delete;
    TSafeOutputFile& operator=(const TSafeOutputFile&) = delete;

    // Where the writer writes; empty when no temporary name could be made.
    const QString& TemporaryPath() const { return m_temporary; }
    // Checks the written PDF and renames it; false with *error set otherwise.
    bool CommitPdf(QString* error);

private:
    QString m_target, m_temporary;
    bool m_committed = false;
};

// Runs `print` on the printer: a PDF goes through a temporary file beside
// the chosen one, renamed over it only when whole; a printer is checked for
// its error state afterwards. False with *error set for the user.
bool PrintSafely(QPrinter& printer, const std::function<bool(QString* error)>& print, QString* error);

// The user's message for a file that could not be written.
QString CannotWriteMessage(const QString& path);

}  // namespace urbis
