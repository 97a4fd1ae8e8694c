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

// `usage`: the synopsis, then what the command does in Russian (translated
// in the context "Cli": mark it QT_TRANSLATE_NOOP("Cli", ...)).
struct Command {
    // Gets the words after the command name, without the name itself, and its return value leaves
    // main unchanged as the exit status of the process.
    std::function<int(const urbis::cli::Args&)> run;
    // Kept as the source text, since QT_TRANSLATE_NOOP only marks a literal and does not translate
    // it. The literal is also the lookup key in the catalogue, so rewording it loses its
    // translation until the catalogue has the new text. A bare pointer is enough because string
    // literals live as long as the process.
    const char* usage;
};

// Both the dispatch in main and the printed command list read this table, so a new command needs
// one entry here and nothing else in main. The map sorts by name, so the list comes out in byte
// order however the entries are written: article is first and trips last. A name entered twice
// would still give one entry.
const std::map<std::string, Command>& Commands() {
    // Built on the first call and constant from then on. That keeps the iterator main holds, and
    // the references into its entry, valid while the command runs.
    static const std::map<std::string, Command> commands = {
        {"map-info", {urbis::cli::MapInfo,
                  QT_TRANSLATE_NOOP("Cli",
                  "map-info (--blob FILE | --stream FILE | --data DIR) [--json] [--check-log DIR]\n"
                  "    загрузить карту, как это делает программа, и описать её; --check-log проходит\n"
                  "    проверку и записывает изъятое в DIR/errors.log")}},
        {"map-find-at", {urbis::cli::MapFindAt,
                  QT_TRANSLATE_NOOP("Cli",
                  "map-find-at (--blob F | --stream F | --data DIR) [--scale S] [--index N] [--filter] X Y\n"
                  "    объекты под точкой карты в порядке рисования (JSON)")}},
        {"map-find-address", {urbis::cli::MapFindAddress,
                  QT_TRANSLATE_NOOP("Cli",
                  "map-find-address (--blob F | --stream F | --data DIR) [--words] [--category C] TOWN STREET HOUSE\n"
                  "    объекты по адресу (JSON); пустые части задаются как \"\"")}},
        {"render", {urbis::cli::Render,
                  QT_TRANSLATE_NOOP("Cli",
                  "render (--blob F | --stream F | --data DIR) [--center X,Y] [--scale S] [--size WxH] [--quality | --fast]\n"
                  "       [--3d] [--icons DIR] [--labels OUT.json] -o OUT.png\n"
                  "    нарисовать один вид карты, как это делает окно; --labels записывает каждую\n"
                  "    размещённую подпись (вид, текст, четыре угла, высота) и каждую пропущенную (почему)")}},
        {"print-map", {urbis::cli::PrintMapCommand,
                  QT_TRANSLATE_NOOP("Cli",
                  "print-map (--data DIR | --blob F) [--region screen|all] [--scale map|screen|N] [--center X,Y]\n"
                  "          [--view-scale S] [--size WxH] [--page COL,ROW] [--layout] [--paper A4|A3] [--contour]\n"
                  "          [--numbers] [--title TEXT] -o OUT.pdf\n"
                  "    напечатать карту, как диалог печати, в PDF (с масштабом и текстом)")}},
        {"print-cards", {urbis::cli::PrintCardsCommand,
                  QT_TRANSLATE_NOOP("Cli",
                  "print-cards DIR ID... -o OUT.pdf\n"
                  "    напечатать карточки фирм, как список фирм, в PDF")}},
        {"db-open", {urbis::cli::DbOpen,
                  QT_TRANSLATE_NOOP("Cli",
                  "db-open DIR\n"
                  "    открыть папку данных DIR (с BASE), как программа, создав и обновив\n"
                  "    недостающее; вывести число строк таблиц (JSON)")}},
        {"firm-card", {urbis::cli::FirmCard,
                  QT_TRANSLATE_NOOP("Cli",
                  "firm-card DIR ID\n"
                  "    строка и карточка фирмы, по тексту HTML на строку, как их показывает список фирм (JSON)")}},
        {"search", {urbis::cli::Search,
                  QT_TRANSLATE_NOOP("Cli",
                  "search DIR (--words TEXT | --street S [--house H] [--phone P] [--email E] |\n"
                  "              --address S1 H1 [S2 H2] [--category C])\n"
                  "    поиск фирм справочника в папке данных DIR; ID найденных фирм\n"
                  "    в порядке результата (JSON)")}},
        {"category-firms", {urbis::cli::CategoryFirms,
                  QT_TRANSLATE_NOOP("Cli",
                  "category-firms DIR ID\n"
                  "    фирмы рубрики ID, как их показывает список фирм (JSON)")}},
        {"rubricator", {urbis::cli::Rubricator,
                  QT_TRANSLATE_NOOP("Cli",
                  "rubricator DIR [--filter TEXT]\n"
                  "    дерево рубрик папки данных DIR, как его показывает рубрикатор,\n"
                  "    суженное по TEXT, с отмеченными совпадениями (JSON)")}},
        {"trips", {urbis::cli::Trips,
                  QT_TRANSLATE_NOOP("Cli",
                  "trips DIR FROM_STOP_ID TO_STOP_ID\n"
                  "    прямые маршруты и варианты с одной пересадкой [маршрут, остановка, маршрут] между двумя остановками (JSON)")}},
        {"journey", {urbis::cli::Journey,
                  QT_TRANSLATE_NOOP("Cli",
                  "journey DIR --from STOP|feed:ID|\"STREET,HOUSE\" --to STOP|feed:ID|\"STREET,HOUSE\"\n"
                  "        [--depart \"YYYY-MM-DD HH:MM\"] [--max-rides N]\n"
                  "    поездки по расписанию города с отправлением в это время (по умолчанию сейчас) в порядке\n"
                  "    прибытия, каждая с меньшим числом поездок, чем любая более быстрая, с поездками и пешими\n"
                  "    переходами (JSON)")}},
        {"stop-routes", {urbis::cli::StopRoutes,
                  QT_TRANSLATE_NOOP("Cli",
                  "stop-routes DIR STOP_ID\n"
                  "    название остановки и маршруты через неё (JSON)")}},
        {"nearest-stop", {urbis::cli::NearestStop,
                  QT_TRANSLATE_NOOP("Cli",
                  "nearest-stop DIR STREET HOUSE\n"
                  "    остановка, ближайшая к зданию по адресу; -1, если её нет (JSON)")}},
        {"notes", {urbis::cli::Notes,
                  QT_TRANSLATE_NOOP("Cli",
                  "notes DIR\n"
                  "    группы заметок пользователя с их заметками (JSON)")}},
        {"note-add", {urbis::cli::NoteAdd,
                  QT_TRANSLATE_NOOP("Cli",
                  "note-add DIR --group NAME --x X --y Y --name N [--lib L --pic P] [--text T]\n"
                  "    добавить заметку в группу NAME (создаётся, если её нет), сохранив её до\n"
                  "    ответа; выводит ID заметки (JSON)")}},
        {"bookmarks", {urbis::cli::Bookmarks,
                  QT_TRANSLATE_NOOP("Cli",
                  "bookmarks DIR\n"
                  "    закладки пользователя с их прямоугольниками на карте (JSON)")}},
        {"favourites", {urbis::cli::Favourites,
                  QT_TRANSLATE_NOOP("Cli",
                  "favourites DIR [--add ID] [--remove ID]\n"
                  "    избранные фирмы пользователя, после добавления или удаления одной (JSON)")}},
        {"settings", {urbis::cli::Settings,
                  QT_TRANSLATE_NOOP("Cli",
                  "settings DIR [--set ИМЯ=ЗНАЧЕНИЕ]...\n"
                  "    действующие настройки: издателя (запись проекта) и пользователя поверх них,\n"
                  "    после сохранения заданных значений пользователя (JSON)")}},
        {"offers", {urbis::cli::Offers,
                  QT_TRANSLATE_NOOP("Cli",
                  "offers DIR [--kind N] [--district N] [--street TEXT] [--rooms N|more4] [--price-from N]\n"
                  "       [--price-to N] [--area-from N] [--area-to N] [--new] [--sort 0..4]\n"
                  "    предложения недвижимости, которые панель показывает для этого выбора, в её порядке,\n"
                  "    и сколько отметок она ставит на карту (JSON)")}},
        {"photos", {urbis::cli::Photos,
                  QT_TRANSLATE_NOOP("Cli",
                  "photos DIR (--building OBJECT_ID | --offer ID)\n"
                  "    фотографии здания или предложения: формат и размер каждой (JSON)")}},
        {"send-report", {urbis::cli::SendReport,
                  QT_TRANSLATE_NOOP("Cli",
                  "send-report --host H [--port P] --firm NAME [--name V] [--address V] [--category V]\n"
                  "            [--phone V] [--site V] [--email V] [--comment TEXT]\n"
                  "    отправить одно сообщение об ошибке на сервер, как программа; выводит\n"
                  "    ответ сервера (JSON); статус 0 ровно тогда, когда оно доставлено")}},
        {"help-pages", {urbis::cli::HelpPages,
                  QT_TRANSLATE_NOOP("Cli",
                  "help-pages DIR\n"
                  "    страницы файла справки проекта, как их перечисляет окно справки (JSON)")}},
        {"article", {urbis::cli::Article,
                  QT_TRANSLATE_NOOP("Cli",
                  "article DIR FIRM_ID\n"
                  "    страницы статьи фирмы (JSON); статус 1 и одна строка, если статьи нет")}},
        {"map-edit", {urbis::cli::MapEdit,
                  QT_TRANSLATE_NOOP("Cli",
                  "map-edit (--blob F | --stream F) [--scale S] [--undo-levels N] SCRIPT -o OUT\n"
                  "    применить сценарий команд правки, по одной в строке (select X Y, move DX DY, rotate DEG,\n"
                  "    scale FX FY SX SY, clone, delete, to-front, to-back, group [ID...], ungroup, lock,\n"
                  "    unlock, node-move I X Y, node-add I [X Y], node-delete I, undo, redo, draw KIND X Y ...,\n"
                  "    см. README), и записать карту в виде исходной; неверная строка останавливает с её номером (статус 2)")}},
        {"map-sample", {urbis::cli::MapSample,
                  QT_TRANSLATE_NOOP("Cli",
                  "map-sample [--objects N] [--seed S] (--blob FILE | --stream FILE)\n"
                  "    записать сгенерированный пример города как блок или поток карты")}},
    };
    return commands;
}

// Translates the usages at the moment of the call, so it gives translated text only once the
// tool's language is installed. The result ends in a newline, which the caller trims.
QString CommandList() {
    QString text = QCoreApplication::translate("Cli", "команды:") + QLatin1Char('\n');
    // The two blanks go before the first line of a usage only; its further lines carry their own
    // indent inside the literal. So "db-open DIR" is moved in by two, while its description keeps
    // the four blanks it was written with. The key is not printed, which means that a usage must
    // itself begin with the name under which the command is found.
    for (const auto& [name, command] : Commands()) text += QStringLiteral("  %1\n").arg(QCoreApplication::translate("Cli", command.usage));
    return text;
}

}  // namespace

// Decides by the first argument alone: a leading dash means an option of the program, anything
// else is looked up as a command. With "urbis-cli trips DIR 5 9" the word trips picks the entry
// and the command receives DIR, 5 and 9. The steps before the lookup depend on each other: the
// application, then the language, then the parser with its translated texts.
int main(int argc, char** argv) {
    // A plain application first, for the texts' translation; a subcommand
    // that draws or opens data replaces it with Qt's offscreen one.
    new QCoreApplication(argc, argv);  // lives until then, or as long as the process
    // Has to come before the first translate call. The description and the command list below
    // become finished strings when they are built, so a language installed later would leave them
    // untranslated.
    urbis::InstallToolLanguage();
    // This parser speaks for the program as a whole; the options of a command belong to the parser
    // that the command makes for itself. The description includes the whole command list, and
    // trimmed() takes off the newline after the last usage.
    urbis::TCommandLine commandLine(QStringLiteral("urbis-cli"), QStringLiteral("COMMAND [ARGS]"),
                                    QCoreApplication::translate("Cli", "Данные программы из командной строки; "
                                                                       "«urbis-cli COMMAND --help» — о команде.") +
                                        QStringLiteral("\n\n") + CommandList().trimmed());
    // Must stand before any look at argv[1]: without arguments that pointer is null, and reading
    // its first character would crash.
    if (argc < 2) return commandLine.UsageMistake();
    // An empty argument is let through here, because its first character is the terminating zero.
    // It then fails the lookup and is reported as an unknown command.
    if (argv[1][0] == '-') {
        // Only the program's own options stand before the command.
        const int status = commandLine.Parse(std::vector<std::string>{argv[1]});
        // Only argv[1] was parsed, so words after an option of the program are not looked at.
        // kGoOn means that the option did not settle the run, and as no command can follow it, the
        // call counts as a usage mistake. Another status is final and is returned as it is.
        return status != urbis::kGoOn ? status : commandLine.UsageMistake();
    }
    // The whole name must match, including case: neither "Trips" nor the shortened "trip" finds
    // the entry trips.
    auto it = Commands().find(argv[1]);
    // The argument arrives in the encoding of the system's locale, so it is decoded from that
    // before it goes into the message. Otherwise a name with Cyrillic letters could come out
    // garbled.
    if (it == Commands().end())
        return commandLine.Mistake(QCoreApplication::translate("Cli", "неизвестная команда «%1»").arg(QString::fromLocal8Bit(argv[1])));
    // Has to precede run. The commands make their parser with CommandLine() and pass it no name,
    // so the name and the translated usage are handed over here.
    urbis::cli::SetRunningCommand(it->first, QCoreApplication::translate("Cli", it->second.usage).toStdString());
    // Skips the program name and the command name. When the command stands alone, argc is 2 and
    // both pointers are equal, which gives an empty list; the check of argc above guarantees that
    // the range never runs backwards.
    return it->second.run(urbis::cli::Args(argv + 2, argv + argc));
}
