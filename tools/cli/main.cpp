// urbis-cli: command-line access to the program's data, for people and scripts.
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "cli.h"
#include "common/command_line.h"

namespace {

struct Command {
    std::function<int(const urbis::cli::Args&)> run;
    const char* usage;
};

const std::map<std::string, Command>& Commands() {
    static const std::map<std::string, Command> commands = {
        {"map-info", {urbis::cli::MapInfo, "map-info (--blob FILE | --stream FILE | --data DIR) [--json] [--check-log DIR]\n"
                                           "    load a map as the program does and describe it; --check-log runs the\n"
                                           "    check pass and writes what it took out to DIR/errors.log"}},
        {"map-find-at", {urbis::cli::MapFindAt, "map-find-at (--blob F | --stream F | --data DIR) [--scale S] [--index N] [--filter] X Y\n"
                                                "    the objects under a map point, in drawing order (JSON)"}},
        {"map-find-address", {urbis::cli::MapFindAddress,
                              "map-find-address (--blob F | --stream F | --data DIR) [--words] [--category C] TOWN STREET HOUSE\n"
                              "    the objects at an address (JSON); empty parts are given as \"\""}},
        {"render", {urbis::cli::Render, "render (--blob F | --stream F | --data DIR) [--center X,Y] [--scale S] [--size WxH] [--quality]\n"
                                        "       [--3d] [--icons DIR] -o OUT.png\n"
                                        "    draw one view of the map as the window does"}},
        {"print-map", {urbis::cli::PrintMapCommand,
                       "print-map (--data DIR | --blob F) [--region screen|all] [--scale map|screen|N] [--center X,Y]\n"
                       "          [--view-scale S] [--size WxH] [--page COL,ROW] [--layout] [--paper A4|A3] [--contour]\n"
                       "          [--numbers] [--title TEXT] -o OUT.pdf\n"
                       "    print the map as the print dialog does, into a PDF (the scale printed as text too)"}},
        {"print-cards", {urbis::cli::PrintCardsCommand, "print-cards DIR ID... -o OUT.pdf\n"
                                                        "    print the firms' cards as the firm list does, into a PDF"}},
        {"db-open", {urbis::cli::DbOpen, "db-open DIR\n"
                                          "    open the data folder DIR (holding BASE) as the program does, creating and\n"
                                          "    upgrading what is missing; print the tables' row counts (JSON)"}},
        {"firm-card", {urbis::cli::FirmCard, "firm-card DIR ID\n"
                                             "    the firm's row and card, one HTML text per row, as the firm list shows them (JSON)"}},
        {"search", {urbis::cli::Search,
                    "search DIR (--words TEXT | --street S [--house H] [--phone P] [--email E] |\n"
                    "              --address S1 H1 [S2 H2] [--category C])\n"
                    "    the directory's firm search on the data folder DIR; the found firms' IDs\n"
                    "    in result order (JSON)"}},
        {"category-firms", {urbis::cli::CategoryFirms, "category-firms DIR ID\n"
                                                        "    the firms of category ID as the firm list shows them (JSON)"}},
        {"rubricator", {urbis::cli::Rubricator, "rubricator DIR [--filter TEXT]\n"
                                                "    the category tree of the data folder DIR as the rubricator shows it,\n"
                                                "    narrowed by TEXT and with the matches marked (JSON)"}},
        {"trips", {urbis::cli::Trips, "trips DIR FROM_STOP_ID TO_STOP_ID\n"
                                      "    the direct routes and the one-transfer variants [route, stop, route] between two stops (JSON)"}},
        {"stop-routes", {urbis::cli::StopRoutes, "stop-routes DIR STOP_ID\n"
                                                 "    a stop's name and the routes that serve it (JSON)"}},
        {"nearest-stop", {urbis::cli::NearestStop, "nearest-stop DIR STREET HOUSE\n"
                                                   "    the stop nearest to the building at the address; -1 when none (JSON)"}},
        {"notes", {urbis::cli::Notes, "notes DIR\n"
                                      "    the user's note groups with their notes (JSON)"}},
        {"note-add", {urbis::cli::NoteAdd,
                      "note-add DIR --group NAME --x X --y Y --name N [--lib L --pic P] [--text T]\n"
                      "    add a note to the group NAME (made when missing), saved before the\n"
                      "    command answers; prints the note's ID (JSON)"}},
        {"bookmarks", {urbis::cli::Bookmarks, "bookmarks DIR\n"
                                              "    the user's bookmarks with their map rectangles (JSON)"}},
        {"offers", {urbis::cli::Offers,
                    "offers DIR [--kind N] [--district N] [--street TEXT] [--rooms N|more4] [--price-from N]\n"
                    "       [--price-to N] [--area-from N] [--area-to N] [--new] [--sort 0..4]\n"
                    "    the real-estate offers the panel lists for these choices, in its order, and\n"
                    "    how many markers it puts on the map (JSON)"}},
        {"photos", {urbis::cli::Photos, "photos DIR (--building OBJECT_ID | --offer ID)\n"
                                        "    a building's or an offer's photos: format and size of each (JSON)"}},
        {"send-report", {urbis::cli::SendReport,
                         "send-report --host H [--port P] --firm NAME [--name V] [--address V] [--category V]\n"
                         "            [--phone V] [--site V] [--email V] [--comment TEXT]\n"
                         "    send one error report to the report server as the program does; prints the\n"
                         "    server's answer (JSON); exit status 0 exactly when it was delivered"}},
        {"help-pages", {urbis::cli::HelpPages, "help-pages DIR\n"
                                               "    the pages of the project's help file as the help window lists them (JSON)"}},
        {"article", {urbis::cli::Article, "article DIR FIRM_ID\n"
                                         "    the pages of a firm's article (JSON); status 1 and one line when it has none"}},
        {"map-edit", {urbis::cli::MapEdit,
                      "map-edit (--blob F | --stream F) [--scale S] [--undo-levels N] SCRIPT -o OUT\n"
                      "    apply a script of editing commands, one per line (select X Y, move DX DY, rotate DEG,\n"
                      "    scale FX FY SX SY, clone, delete, to-front, to-back, group [ID...], ungroup, lock,\n"
                      "    unlock, node-move I X Y, node-add I [X Y], node-delete I, undo, redo, draw KIND X Y ...,\n"
                      "    see the README), and\n"
                      "    write the map in the input's form; a bad line stops with its number (status 2)"}},
        {"map-sample", {urbis::cli::MapSample, "map-sample [--objects N] [--seed S] (--blob FILE | --stream FILE)\n"
                                               "    write a generated sample city as a map blob or stream"}},
    };
    return commands;
}

QString CommandList() {
    QString text = QCoreApplication::translate("Cli", "команды:") + QLatin1Char('\n');
    for (const auto& [name, command] : Commands()) text += QStringLiteral("  %1\n").arg(QString::fromUtf8(command.usage));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // A plain application first, for the texts' translation; a subcommand
    // that draws or opens data replaces it with Qt's offscreen one.
    new QCoreApplication(argc, argv);  // lives until then, or as long as the process
    urbis::InstallToolLanguage();
    urbis::TCommandLine commandLine(QStringLiteral("urbis-cli"), QStringLiteral("COMMAND [ARGS]"),
                                    QCoreApplication::translate("Cli", "Данные программы из командной строки; "
                                                                       "«urbis-cli COMMAND --help» — о команде.") +
                                        QStringLiteral("\n\n") + CommandList().trimmed());
    if (argc < 2) return commandLine.UsageMistake();
    if (argv[1][0] == '-') {
        // Only the program's own options stand before the command.
        const int status = commandLine.Parse(std::vector<std::string>{argv[1]});
        return status != urbis::kGoOn ? status : commandLine.UsageMistake();
    }
    auto it = Commands().find(argv[1]);
    if (it == Commands().end())
        return commandLine.Mistake(QCoreApplication::translate("Cli", "неизвестная команда «%1»").arg(QString::fromLocal8Bit(argv[1])));
    urbis::cli::SetRunningCommand(it->first, it->second.usage);
    return it->second.run(urbis::cli::Args(argv + 2, argv + argc));
}
