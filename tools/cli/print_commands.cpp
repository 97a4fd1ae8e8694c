// urbis-cli print-map and print-cards: the program's printing into a PDF
// file, through the same printer code as its print dialogs.
#include <QApplication>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QFile>
#include <QCoreApplication>

#include <cstdio>
#include <optional>
#include <string>

#include "cli.h"
#include "data/data_module.h"
#include "directory/card_print.h"
#include "directory/firm_texts.h"
#include "directory/pictures.h"
#include "map/interact/map_print.h"
#include "map/interact/map_print_dialog.h"
#include "map/model/cp1251.h"

namespace urbis::cli {

namespace {

// A PDF printed for standard output is printed into a private folder first
// (the printer writes files), then copied out whole.
struct TPdfTarget {
    // The temporary folder is made in both cases but used only for standard output. It is removed
    // together with this object, so Deliver has to run while the target still lives.
    explicit TPdfTarget(const std::string& out) : m_toStream(IsStandardStream(QString::fromStdString(out))) {
        m_file = m_toStream ? m_folder.filePath(QStringLiteral("out.pdf")) : QString::fromStdString(out);
    }
    const QString& File() const { return m_file; }
    // 0, or the status after saying why.
    int Deliver() const {
        // A named file was printed straight to its place, so there is nothing left to copy.
        if (!m_toStream) return 0;
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly)) return Fail("cannot read " + m_file.toStdString());
        const QByteArray bytes = file.readAll();
        std::string error;
        return WriteOutput("-", std::vector<uint8_t>(bytes.begin(), bytes.end()), error) ? 0 : Fail(error);
    }

private:
    bool m_toStream;
    QTemporaryDir m_folder;
    QString m_file;
};

// Knows two sizes, each in either letter case. An empty result lets the caller report the mistake
// in its own words.
std::optional<QPageSize> PaperOf(const std::string& name) {
    if (name == "A4" || name == "a4") return QPageSize(QPageSize::A4);
    if (name == "A3" || name == "a3") return QPageSize(QPageSize::A3);
    return std::nullopt;
}

}  // namespace

// Reads and checks the options, opens the city, settles the screen that printing starts from,
// fills the printer settings, prints, and then reports the grid and scale. Option mistakes are all
// found before the map is loaded, which is the slow part, and before an output file is touched.
int PrintMapCommand(const Args& args) {
    TCommandLine commandLine = CommandLine();
    AddMapSource(commandLine);
    commandLine.Value({QStringLiteral("region")}, QStringLiteral("screen|all"), QCoreApplication::translate("Cli", "текущий экран или вся карта по листам"))
        .Value({QStringLiteral("scale")}, QStringLiteral("map|screen|N"), QCoreApplication::translate("Cli", "масштаб карты, экрана или 1:N"))
        .Value({QStringLiteral("center")}, QStringLiteral("X,Y"), QCoreApplication::translate("Cli", "середина экрана"))
        .Value({QStringLiteral("view-scale")}, QStringLiteral("S"), QCoreApplication::translate("Cli", "масштаб экрана"))
        .Value({QStringLiteral("size")}, QStringLiteral("WxH"), QCoreApplication::translate("Cli", "размер экрана в точках"))
        .Value({QStringLiteral("page")}, QStringLiteral("COL,ROW"), QCoreApplication::translate("Cli", "один лист сетки"))
        .Flag({QStringLiteral("layout")}, QCoreApplication::translate("Cli", "лист раскладки с сеткой листов (с --region all)"))
        .Value({QStringLiteral("paper")}, QStringLiteral("A4|A3"), QCoreApplication::translate("Cli", "формат бумаги"))
        .Value({QStringLiteral("orientation")}, QStringLiteral("auto|portrait|landscape"),
               QCoreApplication::translate("Cli", "положение листа (по умолчанию — по печатаемому виду)"))
        .Flag({QStringLiteral("contour")}, QCoreApplication::translate("Cli", "только контуры"))
        .Flag({QStringLiteral("numbers")}, QCoreApplication::translate("Cli", "номера домов"))
        .Value({QStringLiteral("title")}, QStringLiteral("TEXT"), QCoreApplication::translate("Cli", "заголовок"))
        .Value({QStringLiteral("o")}, QStringLiteral("OUT.pdf"), QCoreApplication::translate("Cli", "файл PDF («-»: стандартный вывод)"));
    MapSourceArgs src;
    std::optional<std::pair<double, double>> centre;
    // A viewScale of 0 stands for "not given" and is replaced further down. The other values here
    // are the defaults that remain when their options are absent.
    double viewScale = 0, width = 1024, height = 768, pageX = 0, pageY = 0, cx = 0, cy = 0;
    int customScale = -1;
    std::optional<tScalePrint> scaleMode;
    TPrintRegion region = CurrentEkran;
    if (const int status = ParseCommand(commandLine, args, 0, 0); status != kGoOn) return status;
    // The lower bound of 1e-9 keeps a given view scale above zero, so it cannot be confused with
    // the 0 that means none was given.
    if (!ReadMapSource(commandLine, src) || !commandLine.Pair(QStringLiteral("center"), QLatin1Char(','), cx, cy) ||
        !commandLine.Pair(QStringLiteral("size"), QLatin1Char('x'), width, height) ||
        !commandLine.Pair(QStringLiteral("page"), QLatin1Char(','), pageX, pageY) ||
        !commandLine.Number(QStringLiteral("view-scale"), viewScale, 1e-9))
        return commandLine.Mistaken();
    // The point 0,0 is a real place on a map, so the optional records whether a centre was given
    // instead of testing the numbers.
    if (commandLine.Has(QStringLiteral("center"))) centre = std::make_pair(cx, cy);
    const QString regionName = commandLine.Text(QStringLiteral("region"), QStringLiteral("screen"));
    if (regionName == QLatin1String("all")) region = AllMap;
    else if (regionName != QLatin1String("screen")) return commandLine.Mistake(QCoreApplication::translate("Cli", "--region: screen или all"));
    // "map" and "screen" name a mode, while a whole number from 1 up, such as 5000 for 1:5000,
    // sets customScale and the custom mode together. Without the option scaleMode stays empty and
    // the printer keeps its own mode.
    if (commandLine.Has(QStringLiteral("scale"))) {
        const QString v = commandLine.Text(QStringLiteral("scale"));
        if (v == QLatin1String("map")) scaleMode = S_x1;
        else if (v == QLatin1String("screen")) scaleMode = S_Current;
        else if (commandLine.IntegerOf(QStringLiteral("--scale"), v, customScale, 1)) scaleMode = S_Custom;
        else return commandLine.Mistaken();
    }
    const std::optional<QPageSize> paper = PaperOf(commandLine.Utf8(QStringLiteral("paper"), "A4"));
    if (!paper) return commandLine.Mistake(QCoreApplication::translate("Cli", "--paper: A4 или A3"));
    const QString orientation = commandLine.Text(QStringLiteral("orientation"), QStringLiteral("auto"));
    if (!QStringList{"auto", "portrait", "landscape"}.contains(orientation))
        return commandLine.Mistake(QCoreApplication::translate("Cli", "--orientation: auto, portrait или landscape"));
    const bool layout = commandLine.Has(QStringLiteral("layout")), contour = commandLine.Has(QStringLiteral("contour")),
               numbers = commandLine.Has(QStringLiteral("numbers")), haveTitle = commandLine.Has(QStringLiteral("title"));
    const std::string out = commandLine.Utf8(QStringLiteral("o")), title = commandLine.Utf8(QStringLiteral("title"));
    if (out.empty()) return commandLine.Mistake(QCoreApplication::translate("Cli", "нужен -o OUT.pdf"));
    // The pixel size is bounded while still a double, which keeps the later casts to int in range.
    if (width < 1 || height < 1 || width > 20000 || height > 20000)
        return commandLine.Mistake(QCoreApplication::translate("Cli", "--size: от 1x1 до 20000x20000 точек"));
    if (pageX < 0 || pageY < 0 || pageX > kMaxPrintSheets || pageY > kMaxPrintSheets)
        return commandLine.Mistake(QCoreApplication::translate("Cli", "--page: номера листов от 0 до %1").arg(kMaxPrintSheets));
    if (layout && region != AllMap) return commandLine.Mistake(QCoreApplication::translate("Cli", "--layout нужен --region all"));

    TCliCity c;
    // The empty icon folder makes Open look for the libraries beside the map source. Open also
    // sets up the GUI application, which fonts and pictures need.
    if (int status = c.Open(src, {})) return status;
    TDataMap& map = c.map;
    // The "screen" printing starts from: the program's opening view unless given.
    if (!centre) centre = c.home;
    // Dividing by customScale is sound because the custom mode is set only for a number of at
    // least 1. For example, a Mashtab of 1000 printed at 1:2000 gives 377.95 * 1000 / 2000, a view
    // scale of about 189. A Mashtab of 0 would give a zero scale, so it falls through to the next
    // choice.
    if (viewScale <= 0 && scaleMode == S_Custom && map.Mashtab() != 0) {
        // Without a screen of its own, a print at a chosen scale starts from
        // the screen that shows the map at that scale (96 pixels an inch), so
        // the city's categories and labels are the ones made for it.
        viewScale = 100 * 96 / 25.4 * map.Mashtab() / customScale;
    }
    // The project's scale comes first, then the one in the map header, then 100, so the divisions
    // below never meet zero.
    if (viewScale <= 0) viewScale = c.homeScale > 0 ? c.homeScale : (map.Header().Scale > 0 ? map.Header().Scale : 100);
    // From here on centre holds a value on every path, which the next two lines rely on.
    if (!centre) centre = std::pair{(map.MinX() + map.MaxX()) / 2.0, (map.MinY() + map.MaxY()) / 2.0};
    // The window is placed by its corner, so half the view is taken off the centre. At scale 100 a
    // pixel covers one map unit and a width of 1024 moves the corner by 1024 * 50 / 100 = 512
    // units; at scale 200 it moves by 256.
    const float xWind = static_cast<float>(centre->first - width * 50.0 / viewScale);
    const float yWind = static_cast<float>(centre->second - height * 50.0 / viewScale);
    map.RecalcExtents();

    // Settings also switches category visibility to suit viewScale, so the scale has to be final
    // before this call. Without any icon library the printer gets a null pointer instead of an
    // empty set.
    TMapPrinter printer(map, c.Settings(QSize(static_cast<int>(width), static_cast<int>(height)), viewScale, xWind, yWind),
                        c.icons.LibraryCount() > 0 ? &c.icons : nullptr, &c.search.Index());
    tMpxMapPrinterSettings& s = printer.Settings;
    s.SetCustomMashtab(map.Mashtab());  // as loading a map sets it
    s.PrintRegion = region;
    if (scaleMode) s.MashtabPrint = *scaleMode;
    // This must follow the call that sets the map's own scale, or the chosen number would be
    // overwritten.
    if (customScale > 0) s.SetCustomMashtab(static_cast<int>(customScale));
    s.PageX = static_cast<int>(pageX);
    s.PageY = static_cast<int>(pageY);
    s.ConturOnly = contour;
    s.NumberDom = numbers;
    s.Mashtab = true;
    // The text was checked against its three allowed words above, so what is left over here is
    // "auto".
    s.Orientation = orientation == QLatin1String("portrait")    ? SheetPortrait
                    : orientation == QLatin1String("landscape") ? SheetLandscape
                                                                : SheetByView;
    const std::string name = cp1251::ToUtf8(map.Header().NameMap);
    // The test is whether --title was given, not whether it has text, so an empty title replaces
    // the map's name too. The name in the header is in code page 1251 and is converted first.
    printer.PrintTitle = haveTitle ? QString::fromStdString(title) : QString::fromUtf8(name.data(), static_cast<int>(name.size())).trimmed();
    // The same corner, scale and size went into the render settings above; the two have to
    // describe one screen.
    printer.View = {xWind, yWind, viewScale, static_cast<int>(width), static_cast<int>(height)};

    QPrinter pdf(QPrinter::HighResolution);
    const TPdfTarget target(out);
    SetUpPdfPrinter(pdf, target.File(), *paper);
    QString error;
    if (!printer.Print(pdf, layout, &error)) return Fail(error.toStdString());
    // The sheets as printed (printing turned the page to its orientation).
    const TPrintMetrics m = PrintMetrics(s, pdf.resolution(), pdf.pageLayout().paintRectPixels(pdf.resolution()).size());
    // This plan only feeds the report line, since the sheets are already printed.
    const TPrintPlan plan = printer.Plan(m);
    // Delivery comes before the report, so a failed copy to standard output is not followed by a
    // line that claims success.
    if (const int status = target.Deliver()) return status;
    // A layout counts as one sheet whatever the plan holds. The scale is a dash when there is no
    // first sheet to measure or the map has no scale. Otherwise the smaller ratio of paper
    // millimetres to map units is used: 190 mm over 1900 units gives 0.1, 277 mm over 1385 gives
    // 0.2, and 0.1 is taken.
    std::fprintf(AccountStream(out), "%s: %d sheet(s)%s, grid %d x %d, scale %s\n", out.c_str(), layout ? 1 : static_cast<int>(plan.Sheets.size()),
                layout ? " (layout)" : "", plan.Columns, plan.Rows,
                plan.Sheets.empty() || map.Mashtab() == 0
                    ? "-"
                    : ScaleText(map.Mashtab(), std::min(m.PWmm() / plan.Sheets.front().Window.width(),
                                                        m.PHmm() / plan.Sheets.front().Window.height()))
                          .toStdString()
                          .c_str());
    return 0;
}

// Builds the text of every requested card first and prints them together at the end. One unknown
// ID therefore stops the command before the printer is set up, and no partial PDF is left.
int PrintCardsCommand(const Args& args) {
    TCommandLine commandLine = CommandLine();
    commandLine.Value({QStringLiteral("o")}, QStringLiteral("OUT.pdf"),
                      QCoreApplication::translate("Cli", "файл PDF («-»: стандартный вывод)"));
    // The folder and at least one ID are required; -1 leaves the number of IDs open.
    if (const int status = ParseCommand(commandLine, args, 2, -1); status != kGoOn) return status;
    const std::string folder = PositionalArg(commandLine, 0), out = commandLine.Utf8(QStringLiteral("o"));
    std::vector<int32_t> ids;
    // Position 0 is the data folder, so the IDs start at 1. They keep the order typed, and an ID
    // given twice is printed twice.
    for (int i = 1; i < commandLine.Positional().size(); ++i) {
        int32_t id = 0;
        if (!Int32Of(commandLine, QStringLiteral("ID"), PositionalArg(commandLine, i), id)) return commandLine.Mistaken();
        ids.push_back(id);
    }
    if (out.empty()) return commandLine.Mistake(QCoreApplication::translate("Cli", "нужен -o OUT.pdf"));
    // Replaces the plain application with a GUI one, which pictures and text layout need. The map
    // command gets this through TCliCity::Open, but no city is opened here.
    EnsureApplication();
    data::TDM dm;
    if (!OpenDataFolder(dm, folder)) return 1;
    directory::LoadBasePictures(dm.BasePictures);
    dm.LoadListBanners();
    QStringList texts;
    for (int32_t id : ids) {
        // Each firm as the list shows it alone: its row, its card opened under it.
        dm.ResultIDs.Assign({id});
        data::TTableView& firms = dm[QStringLiteral("MainTable")];
        firms.SetFilter(QString());
        firms.SetFiltered(true);
        const std::vector<directory::TFirmSummary> rows = directory::ReadFirmSummaries(dm, QStringLiteral("MainTable"));
        // No row means the data has no such firm; the check also guards the front() call below.
        if (rows.empty()) return Fail(QCoreApplication::translate("Cli", "нет фирмы %1").arg(id).toStdString());
        texts << directory::CardPrintText(directory::FirmRowHtml(rows.front()), directory::FirmCard(dm, id));
    }
    QPrinter pdf(QPrinter::HighResolution);
    const TPdfTarget target(out);
    SetUpPdfPrinter(pdf, target.File(), QPageSize(QPageSize::A4));
    QString error;
    // The card texts and the pictures they draw on both come from dm, which is why it stays open
    // until printing is done.
    if (!directory::PrintCardTexts(texts, directory::THtmlPictures(dm.ListPictures), pdf, &error))
        return Fail(error.toStdString());
    if (const int status = target.Deliver()) return status;
    std::fprintf(AccountStream(out), "%s: %d card(s)\n", out.c_str(), static_cast<int>(texts.size()));
    return 0;
}

}  // namespace urbis::cli
