// urbis-cli print-map and print-cards: the program's printing into a PDF
// file, through the same printer code as its print dialogs.
#include <QApplication>
#include <QPageSize>
#include <QPrinter>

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

// Other names give nullopt, which PrintMapCommand treats as wrong usage instead of falling back to
// A4.
std::optional<QPageSize> PaperOf(const std::string& name) {
    if (name == "A4" || name == "a4") return QPageSize(QPageSize::A4);
    if (name == "A3" || name == "a3") return QPageSize(QPageSize::A3);
    return std::nullopt;
}

}  // namespace

// Prints a map in three stages: the options are checked, the city is opened and a "screen" worked
// out for it, and that screen is handed to the printer together with the print settings. The
// screen matters even without a window, because it decides the visible categories and, for
// --region screen, the area to print.
int PrintMapCommand(const Args& args) {
    MapSourceArgs src;
    std::optional<std::pair<double, double>> centre;
    // A viewScale of 0 and a customScale of -1 mean "not given"; the code below fills in or skips
    // them accordingly.
    double viewScale = 0, width = 1024, height = 768, customScale = -1, pageX = 0, pageY = 0;
    std::optional<tScalePrint> scaleMode;
    TPrintRegion region = CurrentEkran;
    // Set when an option is known but its value is not. The callback still takes both arguments,
    // and the check after ParseArgs turns the flag into a usage error.
    bool layout = false, contour = false, numbers = false, bad = false;
    std::optional<QPageSize> paper = QPageSize(QPageSize::A4);
    std::string out, title;
    bool haveTitle = false;
    auto other = [&](const Args& a, size_t i) -> size_t {
        if (a[i] == "--layout") return layout = true, 1;
        if (a[i] == "--contour") return contour = true, 1;
        if (a[i] == "--numbers") return numbers = true, 1;
        // The flags above stand alone; everything from here on needs a value after it.
        if (i + 1 >= a.size()) return 0;
        const std::string& v = a[i + 1];
        double x, y;
        if (a[i] == "--region") {
            if (v == "screen") region = CurrentEkran;
            else if (v == "all") region = AllMap;
            else bad = true;
            return 2;
        }
        if (a[i] == "--scale") {
            if (v == "map") scaleMode = S_x1;
            else if (v == "screen") scaleMode = S_Current;
            else if (std::optional<int32_t> n = ParseInt32(v); n && *n > 0) scaleMode = S_Custom, customScale = *n;
            else bad = true;
            return 2;
        }
        // If the pair does not parse, control falls through to the final return 0, so the option
        // is refused.
        if (a[i] == "--center" && ParsePair(v, ',', x, y)) return centre = std::make_pair(x, y), 2;
        if (a[i] == "--size" && ParsePair(v, 'x', width, height)) return 2;
        if (a[i] == "--page" && ParsePair(v, ',', pageX, pageY)) return 2;
        if (a[i] == "--view-scale") {
            try {
                viewScale = std::stod(v);
            } catch (const std::exception&) {
                bad = true;
            }
            return 2;
        }
        if (a[i] == "--paper") return paper = PaperOf(v), 2;
        if (a[i] == "--title") return title = v, haveTitle = true, 2;
        if (a[i] == "-o") return out = v, 2;
        return 0;
    };
    if (!ParseArgs(args, src, other) || bad || out.empty() || !paper || width < 1 || height < 1 || width > 20000 ||
        height > 20000 || viewScale < 0 || pageX < 0 || pageY < 0 || pageX > kMaxPrintSheets ||
        pageY > kMaxPrintSheets || (layout && region != AllMap))
        return Fail("usage: urbis-cli print-map (--data DIR | --blob F) [--region screen|all] [--scale map|screen|N]\n"
                    "       [--center X,Y] [--view-scale S] [--size WxH] [--page COL,ROW] [--layout] [--paper A4|A3]\n"
                    "       [--contour] [--numbers] [--title TEXT] -o OUT.pdf   (--layout needs --region all)",
                    2);

    TCliCity c;
    // No icon folder is passed: with --data, Open falls back to the data folder itself, and with a
    // bare map file no icon library is loaded.
    if (int status = c.Open(src, {})) return status;
    TDataMap& map = c.map;
    // The "screen" printing starts from: the program's opening view unless given.
    if (!centre) centre = c.home;
    // The view scale is in pixels per 100 map units and Mashtab in millimetres of ground per unit.
    // With Mashtab 1000 and --scale 5000, one unit is 0.2 mm on paper, and 100 * 96 / 25.4 * 0.2
    // gives about 75.6. An explicit --view-scale is kept.
    if (viewScale <= 0 && scaleMode == S_Custom && map.Mashtab() != 0) {
        // Without a screen of its own, a print at a chosen scale starts from
        // the screen that shows the map at that scale (96 pixels an inch), so
        // the city's categories and labels are the ones made for it.
        viewScale = 100 * 96 / 25.4 * map.Mashtab() / customScale;
    }
    // Falls back step by step: the project's scale, the scale in the map header, then 100. The
    // result must be positive, since it is a divisor below.
    if (viewScale <= 0) viewScale = c.homeScale > 0 ? c.homeScale : (map.Header().Scale > 0 ? map.Header().Scale : 100);
    if (!centre) centre = std::pair{(map.MinX() + map.MaxX()) / 2.0, (map.MinY() + map.MaxY()) / 2.0};
    // Half the window in map units is (width / 2) * 100 / viewScale, which shortens to width * 50
    // / viewScale. At 1024 pixels and scale 100 the left edge lies 512 units from the centre.
    const float xWind = static_cast<float>(centre->first - width * 50.0 / viewScale);
    const float yWind = static_cast<float>(centre->second - height * 50.0 / viewScale);
    map.RecalcExtents();

    TMapPrinter printer(map, c.Settings(QSize(static_cast<int>(width), static_cast<int>(height)), viewScale, xWind, yWind),
                        c.icons.LibraryCount() > 0 ? &c.icons : nullptr, &c.search.Index());
    tMpxMapPrinterSettings& s = printer.Settings;
    s.SetCustomMashtab(map.Mashtab());  // as loading a map sets it
    s.PrintRegion = region;
    // Without --scale the mode set by default in the printer's settings stays in force.
    if (scaleMode) s.MashtabPrint = *scaleMode;
    // Comes after the map's own value above and replaces it when a number was given.
    if (customScale > 0) s.SetCustomMashtab(static_cast<int>(customScale));
    s.PageX = static_cast<int>(pageX);
    s.PageY = static_cast<int>(pageY);
    s.ConturOnly = contour;
    s.NumberDom = numbers;
    s.Mashtab = true;
    const std::string name = cp1251::ToUtf8(map.Header().NameMap);
    printer.PrintTitle = haveTitle ? QString::fromStdString(title) : QString::fromUtf8(name.data(), static_cast<int>(name.size())).trimmed();
    // Repeats the window given to c.Settings above; the two must agree, or the printed area and
    // the categories chosen for it would belong to different views.
    printer.View = {xWind, yWind, viewScale, static_cast<int>(width), static_cast<int>(height)};

    QPrinter pdf(QPrinter::HighResolution);
    SetUpPdfPrinter(pdf, QString::fromStdString(out), *paper);
    // The metrics come from the resolution and page layout of the PDF, so SetUpPdfPrinter has to
    // run first.
    const TPrintMetrics m = PrintMetrics(s, pdf.resolution(), pdf.pageLayout().paintRectPixels(pdf.resolution()).size());
    // This plan only feeds the message below; Print is not given it.
    const TPrintPlan plan = printer.Plan(m);
    QString error;
    if (!printer.Print(pdf, layout, &error)) return Fail(error.toStdString());
    // The scale shown is the smaller of the two millimetres-per-unit ratios, across and down: 200
    // mm over 1000 units is 0.2, 280 mm over 1600 is 0.175, so 0.175 counts. A dash is printed
    // when there are no sheets or the map has no Mashtab. A layout counts as one sheet.
    std::printf("%s: %d sheet(s)%s, grid %d x %d, scale %s\n", out.c_str(), layout ? 1 : static_cast<int>(plan.Sheets.size()),
                layout ? " (layout)" : "", plan.Columns, plan.Rows,
                plan.Sheets.empty() || map.Mashtab() == 0
                    ? "-"
                    : ScaleText(map.Mashtab(), std::min(m.PWmm() / plan.Sheets.front().Window.width(),
                                                        m.PHmm() / plan.Sheets.front().Window.height()))
                          .toStdString()
                          .c_str());
    return 0;
}

int PrintCardsCommand(const Args& args) {
    std::string folder, out;
    std::vector<int32_t> ids;
    bool bad = false;
    // The first bare argument is the folder and the later ones are firm ids. Ids keep their order,
    // and a repeated id yields a repeated card.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            out = args[++i];
        } else if (folder.empty()) {
            folder = args[i];
        } else if (std::optional<int32_t> id = ParseInt32(args[i])) {
            ids.push_back(*id);
        } else {
            bad = true;
        }
    }
    if (bad || folder.empty() || ids.empty() || out.empty())
        return Fail("usage: urbis-cli print-cards DIR ID... -o OUT.pdf", 2);
    // Qt's application has to exist before the pictures are loaded and the PDF is drawn.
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
        // One unknown id stops the command. The PDF is set up only after the loop, so no file with
        // some of the cards is left behind.
        if (rows.empty()) return Fail("no firm " + std::to_string(id));
        texts << directory::CardPrintText(directory::FirmRowHtml(rows.front()), directory::FirmCard(dm, id));
    }
    QPrinter pdf(QPrinter::HighResolution);
    SetUpPdfPrinter(pdf, QString::fromStdString(out), QPageSize(QPageSize::A4));
    QString error;
    if (!directory::PrintCardTexts(texts, directory::THtmlPictures(dm.ListPictures), pdf, &error))
        return Fail(error.toStdString());
    std::printf("%s: %d card(s)\n", out.c_str(), static_cast<int>(texts.size()));
    return 0;
}

}  // namespace urbis::cli
