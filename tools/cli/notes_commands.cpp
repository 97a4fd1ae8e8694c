// The user's notes and bookmarks as a script reads and adds them, through
// the same notebook the panels use.
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>

#include <QCoreApplication>

#include "cli.h"
#include "data/data_module.h"
#include "directory/notebook.h"
#include "json_writer.h"

namespace urbis::cli {

namespace {

// Script commands that read or change the user's own data for one data folder and answer with a
// single line of JSON. Each parses its command line first, then opens the folder into a TDM and
// works through a TNotebook laid over it or through the TDM itself. The commands that write check
// their option values before the folder is opened, so a mistyped value changes nothing. The JSON
// is gathered whole in a JsonWriter and printed last, so a command that returns early prints none
// of it.
std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

// Groups keep the notebook's order, each with its notes nested inside. A group without notes still
// appears, with an empty array, so a reader can rely on the key being there.
int Notes(const Args& args) {
    TCommandLine commandLine = CommandLine();
    // Any status other than kGoOn is already the exit status of the command and is handed back
    // unchanged.
    if (const int status = ParseCommand(commandLine, args, 1, 1); status != kGoOn) return status;
    data::TDM dm;
    if (!OpenDataFolder(dm, PositionalArg(commandLine, 0))) return 1;
    directory::TNotebook notebook(dm);
    JsonWriter j;
    j.BeginObject().Key("groups").BeginArray();
    for (const directory::TNoteGroup& g : notebook.Groups()) {
        j.BeginObject().Key("id").Int(g.ID).Key("name").String(Utf8(g.Name)).Key("notes").BeginArray();
        for (const directory::TNote& n : g.Notes) {
            j.BeginObject()
                .Key("id").Int(n.ID)
                .Key("name").String(Utf8(n.Name))
                .Key("x").Float(directory::MapCoordinate(n.X))
                .Key("y").Float(directory::MapCoordinate(n.Y))
                .Key("lib").String(Utf8(n.NameLib))
                .Key("pic").String(Utf8(n.NamePic))
                .Key("text").String(Utf8(n.Text))
                .EndObject();
        }
        j.EndArray().EndObject();
    }
    j.EndArray().EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

int NoteAdd(const Args& args) {
    TCommandLine commandLine = CommandLine();
    commandLine.Value({QStringLiteral("group")}, QStringLiteral("NAME"), QCoreApplication::translate("Cli", "группа заметок (создаётся, если её нет)"))
        .Value({QStringLiteral("x")}, QStringLiteral("X"), QCoreApplication::translate("Cli", "точка карты"))
        .Value({QStringLiteral("y")}, QStringLiteral("Y"), QCoreApplication::translate("Cli", "точка карты"))
        .Value({QStringLiteral("name")}, QStringLiteral("N"), QCoreApplication::translate("Cli", "название заметки"))
        .Value({QStringLiteral("lib")}, QStringLiteral("L"), QCoreApplication::translate("Cli", "библиотека значков"))
        .Value({QStringLiteral("pic")}, QStringLiteral("P"), QCoreApplication::translate("Cli", "значок"))
        .Value({QStringLiteral("text")}, QStringLiteral("T"), QCoreApplication::translate("Cli", "текст заметки"));
    if (const int status = ParseCommand(commandLine, args, 1, 1); status != kGoOn) return status;
    // These four have no usable default. The reads further down cannot tell a missing option from
    // an empty one, so its absence has to be caught here.
    for (const char* needed : {"group", "x", "y", "name"})
        if (!commandLine.Has(QString::fromLatin1(needed)))
            return commandLine.Mistake(QCoreApplication::translate("Cli", "нужен --%1").arg(QString::fromLatin1(needed)));
    // A map point is 32-bit: a value beyond that is no place on any map.
    const double limit = std::numeric_limits<float>::max();
    // With the float limit of about 3.4e38, --x 1e39 is refused although a double could hold it.
    double px = 0, py = 0;
    if (!commandLine.Number(QStringLiteral("x"), px, -limit, limit) || !commandLine.Number(QStringLiteral("y"), py, -limit, limit))
        return commandLine.Mistaken();
    // Utf8 yields a plain string, which always fills the optional, so the dereferences below are
    // valid whatever was typed.
    const std::optional<std::string> group = commandLine.Utf8(QStringLiteral("group")), name = commandLine.Utf8(QStringLiteral("name"));
    const std::string lib = commandLine.Utf8(QStringLiteral("lib"), "DEFAULT"), pic = commandLine.Utf8(QStringLiteral("pic")),
                      text = commandLine.Utf8(QStringLiteral("text"));
    data::TDM dm;
    if (!OpenDataFolder(dm, PositionalArg(commandLine, 0))) return 1;
    directory::TNotebook notebook(dm);
    directory::TNote note;
    note.X = px;
    note.Y = py;
    note.Name = QString::fromStdString(*name);
    note.NameLib = QString::fromStdString(lib);
    note.NamePic = QString::fromStdString(pic);
    note.Text = QString::fromStdString(text);
    // An empty optional means the note was not added, and the reason is then in the notebook's
    // LastError. Otherwise it holds the ID that the checks below look for.
    const std::optional<int32_t> id = notebook.AddNoteToGroup(QString::fromStdString(*group), note);
    if (!id) return Fail(Utf8(notebook.LastError()));
    // Answered only once the note is read back from the user database that
    // the data folder names now: never one saved in some other file.
    const QString named = dm.DatabasePath(data::TDatabaseId::User);
    const QString used = dm.Database(data::TDatabaseId::User)->Path();
    // QFileInfo compares the files, not the spelling of their paths, so two ways of writing one
    // path still match. The note is already written by now, so a failure from here on does not
    // mean that nothing changed.
    if (QFileInfo(named) != QFileInfo(used))
        return Fail("the note went to " + Utf8(used) + ", not to the data folder's " + Utf8(named));
    {
        // The check opens the named file itself instead of asking the notebook that has just
        // written. The query is declared after the database and so is destroyed before it, as Qt
        // needs before a connection is closed, and the block ends both before the answer is
        // printed.
        data::TDatabase check(data::TDatabaseId::User, named);
        QString why;
        if (!check.Open(false, &why)) return Fail(Utf8(why));
        QSqlQuery q(check.Sql());
        q.prepare(QStringLiteral("SELECT count(*) FROM Zamet WHERE ID=?"));
        q.addBindValue(*id);
        // A count gives one row even for an empty table, so a missing row means the query failed.
        // Anything but exactly 1 is refused, 0 as well as 2.
        if (!q.exec() || !q.next() || q.value(0).toInt() != 1)
            return Fail("the note " + std::to_string(*id) + " is not in " + Utf8(named));
    }
    JsonWriter j;
    j.BeginObject().Key("id").Int(*id).EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

int Bookmarks(const Args& args) {
    TCommandLine commandLine = CommandLine();
    if (const int status = ParseCommand(commandLine, args, 1, 1); status != kGoOn) return status;
    data::TDM dm;
    if (!OpenDataFolder(dm, PositionalArg(commandLine, 0))) return 1;
    directory::TNotebook notebook(dm);
    JsonWriter j;
    j.BeginObject().Key("bookmarks").BeginArray();
    for (const directory::TBookmark& b : notebook.Bookmarks()) {
        j.BeginObject().Key("name").String(Utf8(b.Name)).Key("rect").BeginArray();
        // The order X, Y, X1, Y1 is all that tells a reader which number is which, because the
        // array carries no keys.
        for (double v : {b.X, b.Y, b.X1, b.Y1}) j.Float(directory::MapCoordinate(v));
        j.EndArray().EndObject();
    }
    j.EndArray().EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

// Without options this only lists the favourites. With both, the addition runs first and the
// removal second, so the order on the command line does not matter.
int Favourites(const Args& args) {
    TCommandLine commandLine = CommandLine();
    commandLine.Value({QStringLiteral("add")}, QStringLiteral("ID"), QCoreApplication::translate("Cli", "добавить фирму в избранное"))
        .Value({QStringLiteral("remove")}, QStringLiteral("ID"), QCoreApplication::translate("Cli", "убрать фирму из избранного"));
    if (const int status = ParseCommand(commandLine, args, 1, 1); status != kGoOn) return status;
    int32_t add = 0, remove = 0;
    // Presence is kept apart from the number, so an ID of 0 is not mistaken for an option left
    // out.
    const bool adding = commandLine.Has(QStringLiteral("add")), removing = commandLine.Has(QStringLiteral("remove"));
    if (adding && !Int32Of(commandLine, QStringLiteral("--add"), commandLine.Utf8(QStringLiteral("add")), add))
        return commandLine.Mistaken();
    if (removing && !Int32Of(commandLine, QStringLiteral("--remove"), commandLine.Utf8(QStringLiteral("remove")), remove))
        return commandLine.Mistaken();
    data::TDM dm;
    if (!OpenDataFolder(dm, PositionalArg(commandLine, 0))) return 1;
    const std::string userFile = Utf8(dm.Database(data::TDatabaseId::User)->Path());
    if (adding && !dm.AddFavourite(add)) return Fail("cannot write " + userFile);
    if (removing && !dm.RemoveFavourite(remove)) return Fail("cannot write " + userFile);
    JsonWriter j;
    j.BeginObject().Key("favourites").BeginArray();
    // The list is read after the changes, so the answer shows the state they left.
    for (int32_t id : dm.FavouriteIDs.Ids()) j.Int(id);
    j.EndArray().EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

namespace {

// Writes the values in the order of SettingNames, not of the map. A known name missing from the
// map is skipped, and a map entry whose name SettingNames does not list is not written.
void SettingsObject(JsonWriter& j, const std::map<QString, QVariant>& values) {
    j.BeginObject();
    for (const QString& name : data::SettingNames()) {
        const auto it = values.find(name);
        if (it == values.end()) continue;
        j.Key(Utf8(name));
        // The key is already written at this point and needs a value after it, so a new
        // TSettingType must get its own case here.
        switch (data::SettingType(name)) {
        case data::TSettingType::Flag: j.Bool(it->second.toBool()); break;
        case data::TSettingType::Integer: j.Int(it->second.toLongLong()); break;
        case data::TSettingType::Real: j.Double(it->second.toDouble()); break;
        }
    }
    j.EndObject();
}

}  // namespace

int Settings(const Args& args) {
    TCommandLine commandLine = CommandLine();
    commandLine.Value({QStringLiteral("set")}, QStringLiteral("NAME=VALUE"),
                      QCoreApplication::translate("Cli", "задать свою настройку (можно несколько раз)"));
    if (const int status = ParseCommand(commandLine, args, 1, 1); status != kGoOn) return status;
    // Every value is checked before the data is opened: a mistake changes nothing.
    std::map<QString, QVariant> wanted;
    for (const QString& pair : commandLine.Texts(QStringLiteral("set"))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // Both -1 (no equals sign) and 0 (nothing before it) are mistakes. Only the first sign
        // splits the pair: "a=b=c" gives the name "a" and the value "b=c".
        if (equals <= 0)
            return commandLine.Mistake(QCoreApplication::translate("Cli", "--set ждёт ИМЯ=ЗНАЧЕНИЕ, а не «%1»").arg(pair));
        QString why;
        const QString name = pair.left(equals).trimmed();
        const QVariant value = data::CheckedSetting(name, pair.mid(equals + 1), &why);
        if (!value.isValid()) return commandLine.Mistake(why);
        // The key is the name as SettingName returns it, so when two pairs come to the same name
        // the later one wins.
        wanted[data::SettingName(name)] = value;
    }
    data::TDM dm;
    if (!OpenDataFolder(dm, PositionalArg(commandLine, 0))) return 1;
    QString why;
    // All pairs go in one call. Without --set the map is empty and the command serves as a plain
    // listing.
    if (!dm.SetUserSettings(wanted, &why)) return Fail(Utf8(why));
    JsonWriter j;
    j.BeginObject().Key("settings");
    SettingsObject(j, dm.Settings());
    j.Key("publisher");
    SettingsObject(j, dm.PublisherSettings());
    j.Key("user");
    SettingsObject(j, dm.UserSettings());
    j.Key("userFile").String(Utf8(QDir::toNativeSeparators(dm.Database(data::TDatabaseId::User)->Path())));
    j.EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

}  // namespace urbis::cli
