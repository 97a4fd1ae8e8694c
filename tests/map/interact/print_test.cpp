// Printing the map: the printer's metrics, the sheets a print makes at
// several scales, one sheet picked by its column and row, the texts round a
// sheet, outlines only, PDFs read back with Poppler's tools, the dialog, and
// a failed print that leaves nothing under the chosen name.
#include <gtest/gtest.h>

#include <QLocale>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "map/interact/map_print.h"
#include "map/interact/map_print_dialog.h"
#include "map/interact/map_widget.h"
#include "map/model/cp1251.h"
#include "map/render/huge_bitmap.h"
#include "widget_events.h"

namespace urbis {
namespace {

// An A4 page at 254 dots per inch: ten pixels a millimetre.
constexpr int kDpi = 254;
const QSize kA4At254(2100, 2970);
// The whole map the sheet tests cut: 10 km by 8 km at a metre a map unit.
const QRectF kMap(0, 0, 10000, 8000);

// ---- metrics ----------------------------------------------------------------------------------

struct MetricsCase {
    int dpi;
    QSize page;
    int ml, mr, mt, mb, bw, pw, ph;
};

class PrintMetricsTest : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(PrintMetricsTest, MarginsFrameAndPrintableAreaComeFromTheResolution) {
    const MetricsCase& c = GetParam();
    const TPrintMetrics m = PrintMetrics(tMpxMapPrinterSettings{}, c.dpi, c.page);
    EXPECT_NEAR(m.Ppm, c.dpi / 25.4, 1e-9);
    EXPECT_EQ(m.ML, c.ml);
    EXPECT_EQ(m.MR, c.mr);
    EXPECT_EQ(m.MT, c.mt);
    EXPECT_EQ(m.MB, c.mb);
    EXPECT_EQ(m.BW, c.bw);
    EXPECT_EQ(m.PW, c.pw);
    EXPECT_EQ(m.PH, c.ph);
}

INSTANTIATE_TEST_SUITE_P(
    Printers, PrintMetricsTest,
    ::testing::Values(
        // 600 dpi: 23.62 pixels a millimetre; margins 20/10/10/20 mm; the frame
        // of 0.5 mm is 12 pixels and narrows the area by round(23.62) on each axis.
        MetricsCase{600, QSize(4960, 7016), 472, 236, 236, 472, 12, 4960 - 472 - 236 - 24, 7016 - 236 - 472 - 24},
        MetricsCase{300, QSize(2480, 3508), 236, 118, 118, 236, 6, 2480 - 236 - 118 - 12, 3508 - 118 - 236 - 12},
        MetricsCase{kDpi, kA4At254, 200, 100, 100, 200, 5, 1790, 2660}));

// ---- sheets -----------------------------------------------------------------------------------

TPrintView ScreenView() {
    TPrintView v;
    v.XWind = 0;
    v.YWind = 0;
    v.Scale = 10;  // ten pixels a hundred metres: the screen shows 10 km across
    v.ClientWidth = 1000;
    v.ClientHeight = 800;
    return v;
}

struct SheetCase {
    const char* name;
    tScalePrint mode;
    int custom;
    int32_t mashtab;
    double sheetWidth, sheetHeight;  // map units; 0: refused
    int columns, rows;
};

class SheetGridTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SheetGridTest, TheWholeMapIsCutIntoNumberedSheetsInRows) {
    const SheetCase& c = GetParam();
    tMpxMapPrinterSettings s;
    s.PrintRegion = AllMap;
    s.MashtabPrint = c.mode;
    s.SetCustomMashtab(c.custom);
    const TPrintMetrics m = PrintMetrics(s, kDpi, kA4At254);
    const TPrintPlan plan = PlanSheets(s, m, ScreenView(), c.mashtab, kMap);
    if (c.columns == 0) {
        EXPECT_FALSE(plan.Ok());
        EXPECT_TRUE(plan.Sheets.empty());
        return;
    }
    ASSERT_TRUE(plan.Ok()) << plan.Error.toStdString();
    EXPECT_DOUBLE_EQ(plan.SheetWidth, c.sheetWidth);
    EXPECT_DOUBLE_EQ(plan.SheetHeight, c.sheetHeight);
    EXPECT_EQ(plan.Columns, c.columns);
    EXPECT_EQ(plan.Rows, c.rows);
    ASSERT_EQ(plan.Sheets.size(), static_cast<size_t>(c.columns * c.rows));
    // Row by row, left to right, each sheet where its column and row put it,
    // together covering the map and starting inside it.
    for (size_t i = 0; i < plan.Sheets.size(); ++i) {
        const TPrintSheet& sheet = plan.Sheets[i];
        EXPECT_EQ(sheet.Column, static_cast<int>(i) % c.columns + 1);
        EXPECT_EQ(sheet.Row, static_cast<int>(i) / c.columns + 1);
        EXPECT_DOUBLE_EQ(sheet.Window.left(), (sheet.Column - 1) * c.sheetWidth);
        EXPECT_DOUBLE_EQ(sheet.Window.top(), (sheet.Row - 1) * c.sheetHeight);
        EXPECT_LT(sheet.Window.left(), kMap.right());
        EXPECT_LT(sheet.Window.top(), kMap.bottom());
    }
    EXPECT_GE(plan.Sheets.back().Window.right(), kMap.right());
    EXPECT_GE(plan.Sheets.back().Window.bottom(), kMap.bottom());
}

INSTANTIATE_TEST_SUITE_P(
    Scales, SheetGridTest,
    ::testing::Values(
        // 179 x 266 mm of paper; a metre a map unit.
        SheetCase{"At10000", S_Custom, 10000, 1000, 1790, 2660, 6, 4},
        SheetCase{"At25000", S_Custom, 25000, 1000, 4475, 6650, 3, 2},
        SheetCase{"At5000", S_Custom, 5000, 1000, 895, 1330, 12, 7},
        // The map's own scale: a map unit a millimetre.
        SheetCase{"MapScale", S_x1, 0, 1000, 179, 266, 56, 31},
        // As on screen: the screen's width (10 km) at the paper's proportions.
        SheetCase{"AsOnScreen", S_Current, 0, 1000, 10000, 14860, 1, 1},
        // No map scale: a chosen scale means the map's own.
        SheetCase{"CustomWithoutMapScale", S_Custom, 10000, 0, 179, 266, 56, 31},
        // Too many sheets, and a sheet of no size, are refused.
        SheetCase{"TooManySheets", S_Custom, 500, 1000, 0, 0, 0, 0},
        SheetCase{"ZeroScale", S_Custom, 0, 1000, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct PickCase {
    const char* name;
    int pageX, pageY;
    size_t sheets;  // 0: refused
};

class PickSheetTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickSheetTest, PageXAndPageYPickOneSheetOnlyWhenBothAreSet) {
    const PickCase& c = GetParam();
    tMpxMapPrinterSettings s;
    s.PrintRegion = AllMap;
    s.SetCustomMashtab(10000);
    s.PageX = c.pageX;
    s.PageY = c.pageY;
    const TPrintPlan plan = PlanSheets(s, PrintMetrics(s, kDpi, kA4At254), ScreenView(), 1000, kMap);
    ASSERT_EQ(plan.Sheets.size(), c.sheets);
    EXPECT_EQ(plan.Ok(), c.sheets > 0);
    if (c.sheets == 1) {
        EXPECT_EQ(plan.Sheets[0].Column, c.pageX);
        EXPECT_EQ(plan.Sheets[0].Row, c.pageY);
        EXPECT_EQ(plan.Sheets[0].Window, QRectF((c.pageX - 1) * 1790.0, (c.pageY - 1) * 2660.0, 1790, 2660));
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, PickSheetTest,
                         ::testing::Values(PickCase{"SecondOfThirdRow", 2, 3, 1}, PickCase{"LastSheet", 6, 4, 1},
                                           PickCase{"OnlyColumnGiven", 2, 0, 24}, PickCase{"OnlyRowGiven", 0, 3, 24},
                                           PickCase{"BeyondTheMap", 7, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrintSheets, TheCurrentViewIsOneSheetRoundTheViewCentre) {
    tMpxMapPrinterSettings s;
    const TPrintMetrics m = PrintMetrics(s, kDpi, kA4At254);
    TPrintView v = ScreenView();  // centred on (5000, 4000)
    s.MashtabPrint = S_x1;        // a map unit a millimetre: 179 x 266 units, halves rounded
    EXPECT_EQ(CurrentSheetWindow(s, m, v, 1000), QRectF(QPointF(5000 - 90, 4000 - 133), QPointF(5000 + 90, 4000 + 133)));
    s.MashtabPrint = S_Custom;
    s.SetCustomMashtab(10000);
    EXPECT_EQ(CurrentSheetWindow(s, m, v, 1000), QRectF(QPointF(5000 - 895, 4000 - 1330), QPointF(5000 + 895, 4000 + 1330)));
    s.MashtabPrint = S_Current;  // the screen's width from its corner
    EXPECT_EQ(CurrentSheetWindow(s, m, v, 1000), QRectF(0, 0, 10000, 10000.0 * 2660 / 1790));
    s.SetCustomMashtab(-5);  // refused: the value stays
    EXPECT_EQ(s.CustomMashtab(), 10000);
}

TEST(PrintTexts, ScaleTextScaleBarAndSheetNumber) {
    EXPECT_EQ(ScaleText(500, 1.0), QStringLiteral("1:500"));        // a map unit a millimetre at 1:500
    EXPECT_EQ(ScaleText(1000, 0.1), QStringLiteral("1:10000"));     // a tenth of a millimetre a metre
    EXPECT_EQ(ScaleText(1000, 0.1 * 1.004), QStringLiteral("1:10000"));  // rounded to hundreds
    EXPECT_EQ(ScaleBarLabel(0, 1000, 0.1), QStringLiteral("0 м"));
    EXPECT_EQ(ScaleBarLabel(2, 1000, 0.1), QStringLiteral("200 м"));  // 10 mm of paper: 100 m
    EXPECT_EQ(ScaleBarLabel(6, 1000, 0.1), QStringLiteral("600 м"));
    // Blocks of round figures (1, 2 or 5 × 10ⁿ) however odd the scale: 10 mm
    // of paper that hold 383.6 m or 767.2 m make blocks of 200 m and 500 m; a
    // scale a hair off a round one (96 m) still takes its figure.
    struct {
        double metresIn10mm, block;
        const char* label2;
        const char* label6;
    } const odd[] = {{383.6, 200, "0,4 км", "1,2 км"}, {767.2, 500, "1 км", "3 км"}, {99.99, 100, "200 м", "600 м"}, {96, 100, "200 м", "600 м"}, {94, 50, "100 м", "300 м"},
                     {100, 100, "200 м", "600 м"}, {2.5, 2, "4 м", "12 м"}};
    for (const auto& c : odd) {
        SCOPED_TRACE(c.metresIn10mm);
        const double f = 10 / c.metresIn10mm;  // paper millimetres a map unit, a metre a map unit at 1:1000
        EXPECT_DOUBLE_EQ(ScaleBarBlockMetres(1000, f), c.block);
        const QLocale russian(QLocale::Russian);
        QLocale::setDefault(russian);
        EXPECT_EQ(ScaleBarLabel(2, 1000, f), QString::fromUtf8(c.label2));
        EXPECT_EQ(ScaleBarLabel(6, 1000, f), QString::fromUtf8(c.label6));
        QLocale::setDefault(QLocale::c());
    }
    // A sheet's number cannot be read as a scale.
    EXPECT_EQ(SheetNumberText(2, 3), QStringLiteral("лист 2–3"));
    EXPECT_EQ(LayoutCaption(1000, 0.1), QStringLiteral("Макет распечатки карты масштаба 1:10000"));
}

// ---- printing a small town --------------------------------------------------------------------

// A town of 1.4 km by 1.4 km, a metre a map unit: two red buildings with house
// numbers and a street name in the middle.
class PrintTown : public ::testing::Test {
protected:
    void SetUp() override {
        map.Options.mpNumberDom = false;  // the screen shows none; printing decides
        map.Options.MinScaleAddress = 0;
        map.SetMashtab(1000);
        map.Header().NameMap = cp1251::FromUtf8("Тестоград");
        AddBuilding(100, 100, 400, 400, "45а");
        AddBuilding(600, 600, 1500, 1500, "67б");
        map.AppendObject();
        map.Buffer().Kind = cText;
        map.Buffer().Pen.Color = 0;
        TMpxMapText text;
        text.X = 420;
        text.Y = 480;
        text.Size = 30;
        text.Text = cp1251::FromUtf8("Морская");
        map.SetText(text);
        map.PostObject();
        map.RecalcExtents();
    }

    void AddBuilding(float x1, float y1, float x2, float y2, const char* house) {
        map.AppendObject();
        map.Buffer().Kind = cPolygon;
        map.Buffer().Brush.Color = 0x0000FF;  // red
        map.Buffer().Brush.Style = 0;
        testing_support::SetRectPoints(map, x1, y1, x2, y2);
        map.BufferAddress() = {"", "MORSKAYA", cp1251::FromUtf8(house), "", ""};
        map.PostObject();
    }

    TMapPrinter Printer() {
        TMapRenderSettings drawing;
        drawing.Options = map.Options;
        TMapPrinter printer(map, drawing);
        printer.PrintTitle = QStringLiteral("Тестоград");
        printer.View = {0, 0, 100, 1000, 1000};
        printer.Settings.SetCustomMashtab(5000);  // 1.4 km is 280 mm: two sheets across, two down
        printer.Settings.PrintRegion = AllMap;
        printer.Settings.Mashtab = true;
        return printer;
    }

    // Prints into a PDF under the temporary folder; its text as pdftotext reads it.
    bool PrintPdf(TMapPrinter& printer, const QString& name, bool layout, QString* error = nullptr) {
        QPrinter pdf(QPrinter::HighResolution);
        SetUpPdfPrinter(pdf, dir.filePath(name), QPageSize(QPageSize::A4));
        return printer.Print(pdf, layout, error);
    }

    static QString Run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return QStringLiteral("<%1 failed>").arg(program);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QString Info(const QString& name) { return Run(QStringLiteral("pdfinfo"), {dir.filePath(name)}); }
    QString Text(const QString& name) { return Run(QStringLiteral("pdftotext"), {dir.filePath(name), QStringLiteral("-")}); }

    TDataMap map;
    QTemporaryDir dir;
};

TEST_F(PrintTown, AllMapPrintsEverySheetWithTitleScaleAndSheetNumbers) {
    TMapPrinter printer = Printer();
    printer.Settings.NumberDom = true;
    QString error;
    ASSERT_TRUE(PrintPdf(printer, QStringLiteral("town.pdf"), false, &error)) << error.toStdString();
    const QString info = Info(QStringLiteral("town.pdf"));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    const QString text = Text(QStringLiteral("town.pdf"));
    EXPECT_EQ(text.count(QStringLiteral("Тестоград")), 4) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("1:5000")), 4);
    for (const char* number : {"лист 1–1", "лист 2–1", "лист 1–2", "лист 2–2"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(number))) << number;
    // The only "N:M" on the sheets is the scale.
    const QRegularExpression ratio(QStringLiteral("\\d+:\\d+"));
    for (auto it = ratio.globalMatch(text); it.hasNext();) EXPECT_EQ(it.next().captured(0), QStringLiteral("1:5000"));
    // House numbers and the street name are text, not pictures of text.
    EXPECT_TRUE(text.contains(QStringLiteral("45а")));
    EXPECT_TRUE(text.contains(QStringLiteral("67б")));
    EXPECT_TRUE(text.contains(QStringLiteral("Морская")));
    // 10 mm of paper is 50 m: the seventh block's label.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("300\\s+м")))) << text.toStdString();
}

TEST_F(PrintTown, OneSheetCarriesItsOwnNumber) {
    TMapPrinter printer = Printer();
    printer.Settings.PageX = 2;
    printer.Settings.PageY = 1;
    ASSERT_TRUE(PrintPdf(printer, QStringLiteral("one.pdf"), false));
    EXPECT_TRUE(Info(QStringLiteral("one.pdf")).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    const QString text = Text(QStringLiteral("one.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("лист 2–1")));
    EXPECT_FALSE(text.contains(QStringLiteral("лист 1–1")));
    // Without NumberDom no house number is printed, whatever the screen does.
    EXPECT_FALSE(text.contains(QStringLiteral("67б")));
}

TEST_F(PrintTown, TheLayoutSheetHasItsCaptionButNoScaleTextAndNoHouseNumbers) {
    TMapPrinter printer = Printer();
    printer.Settings.NumberDom = true;
    ASSERT_TRUE(PrintPdf(printer, QStringLiteral("layout.pdf"), true));
    EXPECT_TRUE(Info(QStringLiteral("layout.pdf")).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    const QString text = Text(QStringLiteral("layout.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Макет распечатки карты масштаба 1:5000"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("1:5000")), 1);  // the caption only
    EXPECT_FALSE(text.contains(QStringLiteral("45а")));
    EXPECT_TRUE(printer.Settings.NumberDom);  // switched off for the layout only
}

TEST_F(PrintTown, TheCurrentViewIsOneSheetWithoutASheetNumber) {
    TMapPrinter printer = Printer();
    printer.Settings.PrintRegion = CurrentEkran;
    printer.View = {0, 0, 100, 1000, 1000};  // centred on (500, 500)
    ASSERT_TRUE(PrintPdf(printer, QStringLiteral("view.pdf"), false));
    EXPECT_TRUE(Info(QStringLiteral("view.pdf")).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    const QString text = Text(QStringLiteral("view.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("1:5000")));
    EXPECT_FALSE(text.contains(QStringLiteral("1:1")));
    // "Печать макета" prints nothing in this mode, and writes no file.
    EXPECT_TRUE(PrintPdf(printer, QStringLiteral("nothing.pdf"), true));
}

// The sheet lies as the printed view does, unless the user chose.
TEST_F(PrintTown, TheSheetFollowsTheViewsOrientationUnlessChosen) {
    const struct {
        TPrintRegion region;
        int viewWidth, viewHeight;
        TSheetOrientation chosen;
        bool landscape;
    } cases[] = {
        {CurrentEkran, 1600, 900, SheetByView, true},   {CurrentEkran, 900, 1600, SheetByView, false},
        {CurrentEkran, 1600, 900, SheetPortrait, false}, {CurrentEkran, 900, 1600, SheetLandscape, true},
        {AllMap, 1600, 900, SheetByView, false},  // the whole town is square: as tall as wide
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        TMapPrinter printer = Printer();
        printer.Settings.PrintRegion = c.region;
        printer.Settings.Orientation = c.chosen;
        printer.View = {0, 0, 100, c.viewWidth, c.viewHeight};
        const QString name = QStringLiteral("sheet%1.pdf").arg(n++);
        QString error;
        ASSERT_TRUE(PrintPdf(printer, name, false, &error)) << error.toStdString();
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(Info(name));
        ASSERT_TRUE(size.hasMatch());
        EXPECT_EQ(size.captured(1).toDouble() > size.captured(2).toDouble(), c.landscape);
    }
}

// On paper the street name stays legible where the sheet's scale would
// shrink it (30 map units at 1:20000 are 1.5 mm, about 4 pt), and house
// numbers stay below it, whatever size the screen gives them.
TEST_F(PrintTown, StreetNamesAtLeastSixPointsAndHouseNumbersBelowThem) {
    TMapPrinter printer = Printer();
    printer.Settings.SetCustomMashtab(20000);
    printer.Settings.NumberDom = true;
    printer.Settings.PrintRegion = CurrentEkran;
    map.Options.mpNumberDomSizeFont = 20;
    TMapPrinter large(map, [&] {
        TMapRenderSettings drawing;
        drawing.Options = map.Options;
        return drawing;
    }());
    large.Settings = printer.Settings;
    large.View = printer.View;
    ASSERT_TRUE(PrintPdf(large, QStringLiteral("small.pdf"), false));
    const QString boxes = Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), dir.filePath(QStringLiteral("small.pdf")),
                                                            QStringLiteral("-")});
    auto height = [&](const QString& word) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">") + word + "<")
                .match(boxes);
        return m.hasMatch() ? m.captured(2).toDouble() - m.captured(1).toDouble() : -1.0;
    };
    const double street = height(QStringLiteral("Морская")), house = height(QStringLiteral("45а"));
    ASSERT_GT(street, 0) << boxes.toStdString();
    ASSERT_GT(house, 0) << boxes.toStdString();
    EXPECT_GE(street, 6.0) << "points";
    EXPECT_LE(house, street);
}

struct ContourCase {
    bool conturOnly;
    QColor texture;  // invalid: none, the paper colour shows
    QColor inside;
};

class ContourTest : public PrintTown, public ::testing::WithParamInterface<ContourCase> {};

TEST_P(ContourTest, OutlinesOnlyLeaveTheBuildingsUnfilledOnTheirPaper) {
    TMapPrinter printer = Printer();
    printer.Settings.PrintRegion = CurrentEkran;
    printer.Settings.ConturOnly = GetParam().conturOnly;
    if (GetParam().texture.isValid()) {
        // A texture far smaller than the printed area: repeated over all of it.
        QImage tile(16, 16, QImage::Format_RGB32);
        tile.fill(GetParam().texture);
        printer.Settings.SetPaperTexture(tile);
    }
    printer.Settings.SetCustomMashtab(2000);  // 1 km is 500 mm: the view centre's building fills the middle
    printer.View = {50, 50, 100, 500, 500};   // centred on (300, 300), inside the first building
    QImage page(kA4At254, QImage::Format_RGB32);
    page.fill(Qt::gray);
    QPainter p(&page);
    QString error;
    ASSERT_TRUE(printer.PrintTo(p, kDpi, [] { return true; }, false, &error)) << error.toStdString();
    p.end();
    const TPrintMetrics m = PrintMetrics(printer.Settings, kDpi, kA4At254);
    const QPoint centre(m.ML + m.BW + m.PW / 2 + 20, m.MT + m.BW + m.PH / 2 + 20);
    EXPECT_EQ(QColor(page.pixel(centre)), GetParam().inside);
    // The margins stay unprinted, the printed area is paper.
    EXPECT_EQ(QColor(page.pixel(5, 5)), QColor(Qt::gray));
}

INSTANTIATE_TEST_SUITE_P(Fill, ContourTest,
                         ::testing::Values(ContourCase{false, QColor(), QColor(Qt::red)},
                                           ContourCase{true, QColor(), QColor(Qt::white)},
                                           ContourCase{true, QColor(Qt::green), QColor(Qt::green)}));

// A sheet shows the raster layer as the screen does: under the buildings,
// or over them, with the paper (not the screen's background) between tiles.
struct RasterPrintCase {
    TLayerType layer;
    bool conturOnly;
    QColor inside;
};

class RasterPrintTest : public PrintTown, public ::testing::WithParamInterface<RasterPrintCase> {};

TEST_P(RasterPrintTest, TheRasterLayerIsPrintedInPlace) {
    TMpxHugeBitmap raster;
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(Qt::blue);
    raster.AddTile(QRectF(250, 250, 100, 100), tile);  // round the view centre (300, 300)
    raster.SetLayerType(GetParam().layer);
    raster.SetEnabled(true);
    TMapRenderSettings drawing;
    drawing.Options = map.Options;
    drawing.BackgroundColor = Qt::darkGreen;
    drawing.ScanMap = &raster;
    TMapPrinter printer(map, drawing);
    printer.Settings.PrintRegion = CurrentEkran;
    printer.Settings.ConturOnly = GetParam().conturOnly;
    printer.Settings.SetCustomMashtab(2000);
    printer.View = {50, 50, 100, 500, 500};
    QImage page(kA4At254, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QString error;
    ASSERT_TRUE(printer.PrintTo(p, kDpi, [] { return true; }, false, &error)) << error.toStdString();
    p.end();
    const TPrintMetrics m = PrintMetrics(printer.Settings, kDpi, kA4At254);
    const QPoint centre(m.ML + m.BW + m.PW / 2 + 20, m.MT + m.BW + m.PH / 2 + 20);
    EXPECT_EQ(QColor(page.pixel(centre)), GetParam().inside);
    // At 1:2000 a map unit (a metre) is five pixels: 120 units right of the
    // centre lie beyond the tile and the building, on the paper, which the
    // screen's background does not cover.
    EXPECT_NE(QColor(page.pixel(centre + QPoint(600, 0))), QColor(Qt::blue));
    EXPECT_NE(QColor(page.pixel(centre + QPoint(600, 0))), QColor(Qt::darkGreen));
}

INSTANTIATE_TEST_SUITE_P(Layers, RasterPrintTest,
                         ::testing::Values(RasterPrintCase{mpxBack, false, QColor(Qt::red)},
                                           RasterPrintCase{mpxBack, true, QColor(Qt::blue)},
                                           RasterPrintCase{mpxFront, false, QColor(Qt::blue)}));

// ---- failures leave nothing ---------------------------------------------------------------------

TEST_F(PrintTown, AFailedPrintLeavesNothingUnderTheChosenName) {
    TMapPrinter printer = Printer();
    QString error;
    // A folder that does not exist.
    EXPECT_FALSE(PrintPdf(printer, QStringLiteral("missing/map.pdf"), false, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/map.pdf"))));
    // A scale that makes far too many sheets: refused, an older file of that name kept as it was.
    {
        QFile old(dir.filePath(QStringLiteral("kept.pdf")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    printer.Settings.SetCustomMashtab(100);  // sheets of 18 x 27 m
    error.clear();
    EXPECT_FALSE(PrintPdf(printer, QStringLiteral("kept.pdf"), false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("листов"))) << error.toStdString();
    QFile kept(dir.filePath(QStringLiteral("kept.pdf")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    // A name taken by a folder: written aside, never renamed over it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.pdf")));
    printer.Settings.SetCustomMashtab(5000);
    EXPECT_FALSE(PrintPdf(printer, QStringLiteral("taken.pdf"), false, &error));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken.pdf"))).isDir());
    // Nothing half-written is left beside them either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.pdf")});
}

// ---- the dialog -----------------------------------------------------------------------------------

class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        TDataMap& map = karta.Map();
        map.SetMashtab(1000);
        testing_support::AddRect(map, 0, 0, 1000, 1000);
        karta.resize(400, 300);
        karta.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&karta));
        karta.CentreOn(500, 500, 50);
    }
    static QCheckBox* Box(QWidget& w, const QString& text) {
        for (QCheckBox* b : w.findChildren<QCheckBox*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    TMapWidget karta;
    QTemporaryDir dir;
};

TEST_F(PrintDialogTest, SettingMapScaleSetsTheChosenScale) {
    EXPECT_EQ(karta.PrinterSettings.CustomMashtab(), 1000);
    karta.Map().SetMashtab(2500);
    EXPECT_EQ(karta.PrinterSettings.CustomMashtab(), 2500);
}

TEST_F(PrintDialogTest, WithoutTheDialogNothingIsPrinted) {
    karta.PrinterSettings.ShowDialogPrint = false;
    int shown = 0;
    PrintMap(karta, nullptr, [&](TMpxMapPrint&) { return ++shown, static_cast<int>(TMpxMapPrint::PrintSheets); });
    EXPECT_EQ(shown, 0);
}

TEST_F(PrintDialogTest, LayoutOnlyForTheWholeMapAndACancelledDialogKeepsItsChanges) {
    PrintMap(karta, nullptr, [&](TMpxMapPrint& dialog) {
        QPushButton* layout = dialog.findChild<QPushButton*>(QStringLiteral("PrintLayoutButton"));
        EXPECT_FALSE(layout->isEnabled());  // "Текущий экран просмотра"
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("Всю карту")) b->click();
        EXPECT_TRUE(layout->isEnabled());
        Box(dialog, QStringLiteral("Номера домов"))->setChecked(true);
        // The dialog writes its controls back while it is open.
        EXPECT_TRUE(QTest::qWaitFor([&] { return karta.PrinterSettings.NumberDom; }, 10000));
        dialog.findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        return dialog.result();
    });
    EXPECT_TRUE(karta.PrinterSettings.NumberDom);
    EXPECT_EQ(karta.PrinterSettings.PrintRegion, AllMap);
}

TEST_F(PrintDialogTest, PrintingToPdfWritesTheSheets) {
    const QString file = dir.filePath(QStringLiteral("dialog.pdf"));
    QString told;
    auto printToPdf = [&](TMpxMapPrint& dialog) {
        EXPECT_TRUE(dialog.ToPdf());  // "Печать в PDF" comes first
        dialog.OnAskPdfName = [&] { return file; };
        dialog.findChild<QPushButton*>(QStringLiteral("PrintButton"))->click();
        return dialog.result();
    };
    EXPECT_TRUE(PrintMap(karta, nullptr, printToPdf, [&](const QString& text) { told = text; }));
    EXPECT_TRUE(told.isEmpty()) << told.toStdString();
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // A scale of no size is told to the user, and the file is left as it was.
    karta.PrinterSettings.SetCustomMashtab(0);
    const QByteArray before = (pdf.seek(0), pdf.readAll());
    EXPECT_FALSE(PrintMap(karta, nullptr, printToPdf, [&](const QString& text) { told = text; }));
    EXPECT_TRUE(told.contains(QStringLiteral("нулевого размера"))) << told.toStdString();
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), before);
}

}  // namespace
}  // namespace urbis
