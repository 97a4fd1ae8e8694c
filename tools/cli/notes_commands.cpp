// The user's notes and bookmarks as a script reads and adds them, through
// the same notebook the panels use.
#include <QFileInfo>
#include <QSqlQuery>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "cli.h"
#include "data/data_module.h"
#include "directory/notebook.h"
#include "json_writer.h"

namespace urbis::cli {

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

std::optional<double> ParseNumber(const std::string& text) {
    try {
        size_t used = 0;
        const double v = std::stod(text, &used);
        // A map point is 32-bit: a value beyond that is no place on any map.
        if (used != text.size() || !std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

int Notes(const Args& args) {
    if (args.size() != 1) return Fail("usage: urbis-cli notes DIR", 2);
    data::TDM dm;
    if (!OpenDataFolder(dm, args[0])) return 1;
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
    static const char* kUsage =
        "usage: urbis-cli note-add DIR --group NAME --x X --y Y --name N [--lib L --pic P] [--text T]";
    if (args.empty()) return Fail(kUsage, 2);
    std::optional<std::string> group, x, y, name;
    std::string lib = "DEFAULT", pic, text;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) return Fail(kUsage, 2);
        const std::string& v = args[++i];
        if (a == "--group") group = v;
        else if (a == "--x") x = v;
        else if (a == "--y") y = v;
        else if (a == "--name") name = v;
        else if (a == "--lib") lib = v;
        else if (a == "--pic") pic = v;
        else if (a == "--text") text = v;
        else return Fail(kUsage, 2);
    }
    if (!group || !x || !y || !name) return Fail(kUsage, 2);
    const std::optional<double> px = ParseNumber(*x), py = ParseNumber(*y);
    if (!px || !py) return Fail("not a map point: " + *x + " " + *y, 2);
    data::TDM dm;
    if (!OpenDataFolder(dm, args[0])) return 1;
    directory::TNotebook notebook(dm);
    directory::TNote note;
    note.X = *px;
    note.Y = *py;
    note.Name = QString::fromStdString(*name);
    note.NameLib = QString::fromStdString(lib);
    note.NamePic = QString::fromStdString(pic);
    note.Text = QString::fromStdString(text);
    const std::optional<int32_t> id = notebook.AddNoteToGroup(QString::fromStdString(*group), note);
    if (!id) return Fail(Utf8(notebook.LastError()));
    // Answered only once the note is read back from the user database that
    // the data folder names now: never one saved in some other file.
    const QString named = dm.DatabasePath(data::TDatabaseId::User);
    const QString used = dm.Database(data::TDatabaseId::User)->Path();
    if (QFileInfo(named) != QFileInfo(used))
        return Fail("the note went to " + Utf8(used) + ", not to the data folder's " + Utf8(named));
    {
        data::TDatabase check(data::TDatabaseId::User, named);
        QString why;
        if (!check.Open(false, &why)) return Fail(Utf8(why));
        QSqlQuery q(check.Sql());
        q.prepare(QStringLiteral("SELECT count(*) FROM Zamet WHERE ID=?"));
        q.addBindValue(*id);
        if (!q.exec() || !q.next() || q.value(0).toInt() != 1)
            return Fail("the note " + std::to_string(*id) + " is not in " + Utf8(named));
    }
    JsonWriter j;
    j.BeginObject().Key("id").Int(*id).EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

int Bookmarks(const Args& args) {
    if (args.size() != 1) return Fail("usage: urbis-cli bookmarks DIR", 2);
    data::TDM dm;
    if (!OpenDataFolder(dm, args[0])) return 1;
    directory::TNotebook notebook(dm);
    JsonWriter j;
    j.BeginObject().Key("bookmarks").BeginArray();
    for (const directory::TBookmark& b : notebook.Bookmarks()) {
        j.BeginObject().Key("name").String(Utf8(b.Name)).Key("rect").BeginArray();
        for (double v : {b.X, b.Y, b.X1, b.Y1}) j.Float(directory::MapCoordinate(v));
        j.EndArray().EndObject();
    }
    j.EndArray().EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

}  // namespace urbis::cli
