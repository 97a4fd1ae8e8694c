/*
 * Keeps the user's note groups, notes and map bookmarks in the user database, and mirrors notes as
 * objects on the map. Every write goes through Change, which wraps a body of statements in one
 * transaction, then marks the tables written and refreshes the open views. The Insert and Find
 * helpers open no transaction and leave their error in m_error, from where the bodies pass it on.
 * Reads give an empty result when the database is not open. The database methods do not touch the
 * map, so a caller that changes a stored note has to change its map object as well, by the
 * functions after the bookmarks.
 */
#include "directory/notebook.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "data/data_module.h"
#include "map/model/categories.h"
#include "map/model/cp1251.h"
#include "map/model/data_map.h"

namespace urbis::directory {

// Named in the user's language when it is made; a stored name is the user's own after that.
QString FirstGroupName() { return TNotebook::tr("Мои заметки"); }

namespace {

// The views Refresh reads again after a change.
constexpr const char* kViews[] = {"MainZametTable", "MainZametTable1", "ZametTable", "ZametTable1", "TabTable"};

// Counts QString's UTF-16 units, not bytes; a shorter text comes back whole.
QString Cut(const QString& text, int size) { return text.left(size); }

// Reads by position, so the order here must match kNoteColumns. A column added to one has to be
// added to the other at the same place.
TNote ReadNote(const QSqlQuery& q) {
    TNote n;
    n.ID = q.value(0).toInt();
    n.Link = q.value(1).toInt();
    n.Name = q.value(2).toString();
    n.NameLib = q.value(3).toString();
    n.NamePic = q.value(4).toString();
    n.Text = q.value(5).toString();
    n.X = q.value(6).toDouble();
    n.Y = q.value(7).toDouble();
    return n;
}

const QString kNoteColumns = QStringLiteral("ID, Link, NAME, NameLIB, NamePic, TEXT, X, Y");

}  // namespace

TNotebook::TNotebook(data::TDM& dm) : m_dm(dm) {}

// Guards the other methods: they dereference the database pointer without a test of their own,
// after this has returned true.
bool TNotebook::Ready() {
    data::TDatabase* db = m_dm.Database(data::TDatabaseId::User);
    return db && db->IsOpen();
}

// Returns false so that a caller can store the message and leave in one statement.
bool TNotebook::Fail(const QString& what, const QString& why) {
    m_error = what + QStringLiteral("\n") + why;
    return false;
}

void TNotebook::Refresh() {
    // Views that are missing or not active are passed over, so a change does not open one.
    for (const char* name : kViews)
        if (data::TTableView* v = m_dm.View(QString::fromLatin1(name)); v && v->Active()) v->Refresh();
}

// One change: the body's statements in one transaction, committed (with
// the user database's full synchronisation) before this returns. Nothing
// is kept of a change that fails anywhere.
template <class Body> bool TNotebook::Change(const char* what, Body&& body) {
    // Cleared at the start, so after a successful change no message of an earlier failure remains.
    m_error.clear();
    // The callers mark their text with QT_TRANSLATE_NOOP, which only makes it known to lupdate;
    // the translation happens here, in the language then in use.
    const QString action = tr(what);
    // translate() rather than tr(): lupdate reads this template's context as its parameter's.
    if (!Ready())
        return Fail(action, QCoreApplication::translate("urbis::directory::TNotebook", "База данных пользователя не открыта."));
    data::TDatabase& db = *m_dm.Database(data::TDatabaseId::User);
    QSqlDatabase& sql = db.Sql();
    if (db.ReadOnly())
        return Fail(action,
                    QCoreApplication::translate("urbis::directory::TNotebook", "Файл %1 открыт только для чтения.").arg(db.Path()));
    // The write lock is taken at the start, waiting for other writers: a
    // transaction that first reads and then writes would fail at once
    // ("database is locked") when another process wrote in between.
    if (QSqlQuery begin(sql); !begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) return Fail(action, begin.lastError().text());
    QString why;
    // The body reports failure by returning false with the reason in why. The queries it makes are
    // its own locals, so their statements are finished before the commit or rollback.
    if (!body(sql, why)) {
        sql.rollback();
        return Fail(action, why);
    }
    // A failed commit can leave the transaction open, and the next BEGIN would then fail; hence
    // the rollback. The error text is taken first, since the rollback may replace it.
    if (!sql.commit()) {
        why = sql.lastError().text();
        sql.rollback();
        return Fail(action, why);
    }
    // All three tables are noted, whichever the body changed. This comes after the commit, so
    // nothing is announced that could still be undone, and before Refresh.
    for (const char* table : {"MainZamet", "Zamet", "Tabs"}) db.NoteWrite(QString::fromLatin1(table));
    Refresh();
    return true;
}

namespace {

// Runs a prepared statement with its values; the error text on failure.
bool Run(QSqlQuery& q, const QString& sql, const QVariantList& values, QString& why) {
    // Preparing again drops the query's former statement and result, so one query can serve
    // several calls in turn, but rows still needed must be read first. On success why is left as
    // it was.
    if (!q.prepare(sql)) {
        why = q.lastError().text();
        return false;
    }
    // Values are bound by position, so the list must follow the order of the question marks in the
    // statement.
    for (const QVariant& v : values) q.addBindValue(v);
    if (q.exec()) return true;
    why = q.lastError().text();
    return false;
}

}  // namespace

// ---- reading --------------------------------------------------------------------------------------

std::vector<TNoteGroup> TNotebook::Groups(bool withNotes) {
    // A read that fails returns what has been gathered so far and sets no error, so an empty list
    // does not tell a failure from an empty notebook.
    std::vector<TNoteGroup> groups;
    if (!Ready()) return groups;
    QSqlDatabase& sql = m_dm.Database(data::TDatabaseId::User)->Sql();
    QSqlQuery q(sql);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ID, NAME FROM MainZamet ORDER BY NAME, ID"))) return groups;
    while (q.next()) groups.push_back({q.value(0).toInt(), q.value(1).toString(), {}});
    if (!withNotes || groups.empty()) return groups;
    QSqlQuery n(sql);
    n.setForwardOnly(true);
    if (!n.exec(QStringLiteral("SELECT %1 FROM Zamet ORDER BY ID").arg(kNoteColumns))) return groups;
    // Maps a group's ID to its index, so the notes are dealt out in one pass instead of one query
    // per group. Since the query sorts by ID, notes within a group are in ID order too.
    std::map<int32_t, size_t> byId;
    for (size_t i = 0; i < groups.size(); ++i) byId.emplace(groups[i].ID, i);
    while (n.next()) {
        TNote note = ReadNote(n);
        // A note whose Link names no existing group is left out.
        if (auto it = byId.find(note.Link); it != byId.end()) groups[it->second].Notes.push_back(std::move(note));
    }
    return groups;
}

std::optional<TNoteGroup> TNotebook::Group(int32_t id) {
    // Reads every group and note to find one. The list is a temporary, so the match can be moved
    // out instead of copied.
    for (TNoteGroup& g : Groups())
        if (g.ID == id) return std::move(g);
    return std::nullopt;
}

std::optional<TNote> TNotebook::Note(int32_t id) {
    if (!Ready()) return std::nullopt;
    QSqlQuery q(m_dm.Database(data::TDatabaseId::User)->Sql());
    QString why;
    // An SQL failure and an unknown ID both give none; the reason in why is dropped.
    if (!Run(q, QStringLiteral("SELECT %1 FROM Zamet WHERE ID=?").arg(kNoteColumns), {id}, why) || !q.next())
        return std::nullopt;
    return ReadNote(q);
}

std::vector<TBookmark> TNotebook::Bookmarks() {
    std::vector<TBookmark> list;
    if (!Ready()) return list;
    QSqlQuery q(m_dm.Database(data::TDatabaseId::User)->Sql());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Name, X, Y, X1, Y1, Bitmap FROM Tabs ORDER BY Name"))) return list;
    while (q.next()) {
        TBookmark b;
        b.Name = q.value(0).toString();
        b.X = q.value(1).toDouble();
        b.Y = q.value(2).toDouble();
        b.X1 = q.value(3).toDouble();
        b.Y1 = q.value(4).toDouble();
        b.Bitmap = q.value(5).toByteArray();
        list.push_back(std::move(b));
    }
    return list;
}

std::optional<TBookmark> TNotebook::Bookmark(const QString& name) {
    // The name must equal the stored one exactly. AddBookmark cuts names to kBookmarkSize, so a
    // longer text finds nothing.
    for (TBookmark& b : Bookmarks())
        if (b.Name == name) return std::move(b);
    return std::nullopt;
}

// ---- groups ----------------------------------------------------------------------------------------

std::optional<int32_t> TNotebook::InsertGroup(const QString& name) {
    // Meant to run inside a Change body: it neither tests Ready nor starts a transaction, because
    // SQLite does not allow a BEGIN within another.
    QSqlQuery q(m_dm.Database(data::TDatabaseId::User)->Sql());
    QString why;
    if (!Run(q, QStringLiteral("INSERT INTO MainZamet (NAME) VALUES (?)"), {Cut(name, kGroupSize)}, why)) {
        m_error = why;
        return std::nullopt;
    }
    return q.lastInsertId().toInt();
}

std::optional<int32_t> TNotebook::FindGroup(const QString& name) {
    // The name is cut as InsertGroup cuts it; otherwise a long name would never match its stored
    // form and each call would add another group. Of several groups with the same name, the lowest
    // ID is taken.
    QSqlQuery q(m_dm.Database(data::TDatabaseId::User)->Sql());
    QString why;
    if (!Run(q, QStringLiteral("SELECT ID FROM MainZamet WHERE NAME=? ORDER BY ID LIMIT 1"), {Cut(name, kGroupSize)}, why) ||
        !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

std::optional<int32_t> TNotebook::EnsureGroup() {
    std::optional<int32_t> id;
    const bool ok = Change(QT_TRANSLATE_NOOP("urbis::directory::TNotebook", "Не удалось создать группу заметок."), [&](QSqlDatabase& sql, QString& why) {
        QSqlQuery q(sql);
        // The same order as in Groups, so the group returned is the one that heads the list.
        if (!Run(q, QStringLiteral("SELECT ID FROM MainZamet ORDER BY NAME, ID LIMIT 1"), {}, why)) return false;
        if (q.next()) {
            id = q.value(0).toInt();
            return true;
        }
        id = InsertGroup(FirstGroupName());
        if (!id) why = m_error;
        return id.has_value();
    });
    // The body may have set id before the commit failed, so ok decides whether it counts. The
    // other methods that return a new ID do the same.
    return ok ? id : std::nullopt;
}

std::optional<int32_t> TNotebook::AddGroup(const QString& name) {
    std::optional<int32_t> id;
    const bool ok = Change(QT_TRANSLATE_NOOP("urbis::directory::TNotebook", "Не удалось сохранить группу заметок."), [&](QSqlDatabase&, QString& why) {
        // Inserts without looking for the name first; GroupNamed is the one that reuses an
        // existing group.
        id = InsertGroup(name);
        if (!id) why = m_error;
        return id.has_value();
    });
    return ok ? id : std::nullopt;
}

std::optional<int32_t> TNotebook::GroupNamed(const QString& name) {
    std::optional<int32_t> id;
    const bool ok = Change(QT_TRANSLATE_NOOP("urbis::directory::TNotebook", "Не удалось сохранить группу заметок."), [&](QSqlDatabase&, QString& why) {
        // A failed search looks like a missing name here. The insert is then tried, and if that
        // fails too, its error is the one reported.
        id = FindGroup(name);
        if (!id) id = InsertGroup(name);
        if (!id) why = m_error;
        return id.has_value();
    });
    return ok ? id : std::nullopt;
}

bool TNotebook::DeleteGroup(int32_t id, std::vector<int32_t>* deletedNotes) {
    std::vector<int32_t> notes;
    const bool ok = Change(QT_TRANSLATE_NOOP("urbis::directory::TNotebook", "Не удалось удалить группу заметок."), [&](QSqlDatabase& sql, QString& why) {
        QSqlQuery q(sql);
        // The notes' IDs are collected before the rows are deleted, since afterwards nothing tells
        // which notes the group had.
        if (!Run(q, QStringLiteral("SELECT ID FROM Zamet WHERE Link=? ORDER BY ID"), {id}, why)) return false;
        while (q.next()) notes.push_back(q.value(0).toInt());
        // Both deletes share the transaction, so a failure of the second brings the notes back.
        return Run(q, QStringLiteral("DELETE FROM Zamet WHERE Link=?"), {id}, why) &&
               Run(q, QStringLiteral("DELETE FROM MainZamet WHERE ID=?"), {id}, why);
    });
    // Handed over only after the commit; on failure the caller's list is untouched.
    if (ok && deletedNotes) *deletedNotes = std::move(notes);
    return ok;
}

// ---- notes -----------------------------------------------------------------------------------------

std::optional<int32_t> TNotebook::InsertNote(const TNote& note) {
    QSqlQuery q(m_dm.Database(data::TDatabaseId::User)->Sql());
    QString why;
    // The group must exist, or the note would be stored where Groups never shows it. An empty why
    // in the branch below means the query worked and found no such group.
    if (!Run(q, QStringLiteral("SELECT count(*) FROM MainZamet WHERE ID=?"), {note.Link}, why) || !q.next() ||
        q.value(0).toInt() == 0) {
        m_error = why.isEmpty() ? tr("Нет такой группы заметок.") : why;
        return std::nullopt;
    }
    // The note's own ID is ignored and the database gives a new one. Names are cut to their column
    // sizes, the text is stored whole, and the coordinates are brought into float range.
    if (!Run(q,
             QStringLiteral("INSERT INTO Zamet (Link, NAME, NameLIB, NamePic, TEXT, X, Y) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {note.Link, Cut(note.Name, kNameSize), Cut(note.NameLib, kLibSize), Cut(note.NamePic, kPicSize), note.Text,
              static_cast<double>(MapCoordinate(note.X)), static_cast<double>(MapCoordinate(note.Y))},
             why)) {
        m_error = why;
        return std::nullopt;
    }
    return q.lastInsertId().toInt();
}

std::optional<int32_t> TNotebook::AddNote(const TNote& note) {
    std::optional<int32_t> id;
    const bool ok = Change(QT_TRANSLATE_NOOP("urbis::directory::TNotebook", "Не удалось сохранить заметку."), [&](QSqlDatabase&, QString& why) {
        id = InsertNote(note);
        if (!id) why = m_error;
        return id.has_value();
    });
    return ok ? id : std::nullopt;
}

std::optional<int32_t> TNotebook::AddNoteToGroup(const QString& group, const TNote& note) {
    std::optional<int32_t> id;
    const bool ok = Change(QT_TRANSLATE_NOOP("urbis::directory::TNotebook", "Не удалось сохранить заметку."), [&](QSqlDatabase&, QString& why) {
        // Finding or making the group and adding the note are one change: when the note fails, a
        // group made for it is rolled back as well.
        std::optional<int32_t> link = FindGroup(group);
        if (!link) link = InsertGroup(group);
        if (!link) {
            why = m_error;
            return false;
        }
        // A copy, since the caller's note is const; whatever Link it carried is replaced.
        TNote n = note;
        n.Link = *link;
        id = InsertNote(n);
        if (!id) why = m_error;
        return id.has_value();
    });
    return ok ? id : std::nullopt;
}

bool TNotebook::UpdateNote(const TNote& note) {
    return Change(QT_TRANSLATE_NOOP("urbis::directory::TNotebook", "Не удалось сохранить заметку."), [&](QSqlDatabase& sql, QString& why) {
        QSqlQuery q(sql);
        // Both rows are tested first because an UPDATE that matches no row still succeeds, and a
        // missing group would leave the note out of Groups.
        if (!Run(q, QStringLiteral("SELECT (SELECT count(*) FROM Zamet WHERE ID=?), (SELECT count(*) FROM MainZamet WHERE ID=?)"),
                 {note.ID, note.Link}, why) ||
            !q.next())
            return false;
        if (q.value(0).toInt() == 0 || q.value(1).toInt() == 0) {
            why = tr("Заметка или её группа удалена.");
            return false;
        }
        // X and Y are not in the statement: an edit leaves the note at its stored point, even if
        // the given note holds other coordinates.
        return Run(q, QStringLiteral("UPDATE Zamet SET Link=?, NAME=?, NameLIB=?, NamePic=?, TEXT=? WHERE ID=?"),
                   {note.Link, Cut(note.Name, kNameSize), Cut(note.NameLib, kLibSize), Cut(note.NamePic, kPicSize),
                    note.Text, note.ID},
                   why);
    });
}

bool TNotebook::DeleteNote(int32_t id) {
    return Change(QT_TRANSLATE_NOOP("urbis::directory::TNotebook", "Не удалось удалить заметку."), [&](QSqlDatabase& sql, QString& why) {
        QSqlQuery q(sql);
        // An ID that is not there deletes nothing and still counts as success.
        return Run(q, QStringLiteral("DELETE FROM Zamet WHERE ID=?"), {id}, why);
    });
}

// ---- bookmarks ---------------------------------------------------------------------------------------

bool TNotebook::AddBookmark(const TBookmark& b) {
    return Change(QT_TRANSLATE_NOOP("urbis::directory::TNotebook", "Не удалось сохранить закладку."), [&](QSqlDatabase& sql, QString& why) {
        QSqlQuery q(sql);
        // Cut before the duplicate test, so two long names that differ only after kBookmarkSize
        // characters count as the same name.
        const QString name = Cut(b.Name, kBookmarkSize);
        if (!Run(q, QStringLiteral("SELECT count(*) FROM Tabs WHERE Name=?"), {name}, why) || !q.next()) return false;
        if (q.value(0).toInt() > 0) {
            why = tr("Закладка с таким названием уже есть.");
            return false;
        }
        return Run(q, QStringLiteral("INSERT INTO Tabs (Name, X, Y, X1, Y1, Bitmap) VALUES (?, ?, ?, ?, ?, ?)"),
                   {name, b.X, b.Y, b.X1, b.Y1, b.Bitmap}, why);
    });
}

bool TNotebook::RenameBookmark(const QString& from, const QString& to) {
    return Change(QT_TRANSLATE_NOOP("urbis::directory::TNotebook", "Не удалось переименовать закладку."), [&](QSqlDatabase& sql, QString& why) {
        QSqlQuery q(sql);
        const QString name = Cut(to, kBookmarkSize);
        // Without this the count below would find the bookmark itself and refuse the rename as a
        // duplicate.
        if (name == from) return true;
        if (!Run(q, QStringLiteral("SELECT count(*) FROM Tabs WHERE Name=?"), {name}, why) || !q.next()) return false;
        if (q.value(0).toInt() > 0) {
            why = tr("Закладка с таким названием уже есть.");
            return false;
        }
        return Run(q, QStringLiteral("UPDATE Tabs SET Name=? WHERE Name=?"), {name, from}, why);
    });
}

bool TNotebook::DeleteBookmark(const QString& name) {
    return Change(QT_TRANSLATE_NOOP("urbis::directory::TNotebook", "Не удалось удалить закладку."), [&](QSqlDatabase& sql, QString& why) {
        QSqlQuery q(sql);
        return Run(q, QStringLiteral("DELETE FROM Tabs WHERE Name=?"), {name}, why);
    });
}

// ---- the notes on the map ----------------------------------------------------------------------------

int32_t NoteObjectId(int32_t noteId) { return noteId + category::kNoteIdBase; }

// The clamp is done in double, before narrowing, since converting a double beyond float's range is
// undefined. So 1e300 and infinity both become float's maximum, about 3.4e38. NaN is tested first
// because std::clamp would let it through.
float MapCoordinate(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -kMax, kMax));
}

TMpxMapZametka NoteBlock(const TNote& note) {
    TMpxMapZametka block;
    block.X = MapCoordinate(note.X);
    block.Y = MapCoordinate(note.Y);
    // Cut as a QString, before the conversion to UTF-8, where a Cyrillic letter takes two bytes
    // and a cut by bytes could split it.
    block.NameLib = cp1251::FromUtf8(note.NameLib.left(30).toStdString());
    block.NamePic = cp1251::FromUtf8(note.NamePic.left(30).toStdString());
    return block;
}

void AddNoteObject(TDataMap& map, const TNote& note) {
    map.AppendObject();
    TMpxMapObjectMem& b = map.Buffer();
    // The object's ID is derived from the note's stored ID, and the icon change and the removal
    // find it by the same sum; the note must therefore be in the database before it goes on the
    // map.
    b.ID = NoteObjectId(note.ID);
    b.Kind = cZametka;
    b.Category = category::kUserNote;
    b.Layer = 32;
    map.SetZametka(NoteBlock(note));
    map.PostObject();
}

namespace {

// Notes are the program's own objects: they change although the city's map is locked.
struct TLockLifted {
    // The old setting is saved before it is overwritten, since members are initialised ahead of
    // the constructor's body. The destructor puts it back on every way out of the scope, and a map
    // that was not locked stays so.
    explicit TLockLifted(TDataMap& map) : m_map(map), m_locked(map.Options.mpLocked) { map.Options.mpLocked = false; }
    ~TLockLifted() { m_map.Options.mpLocked = m_locked; }
    TDataMap& m_map;
    bool m_locked;
};

}  // namespace

bool SetNoteObjectIcon(TDataMap& map, const TNote& note) {
    // A negative index means the note has no object on this map; false is returned before the lock
    // is touched.
    const int32_t index = map.FindByID(NoteObjectId(note.ID), false);
    if (index < 0) return false;
    TLockLifted unlocked(map);
    map.EditObject(index);
    TMpxMapZametka block;
    if (!map.GetZametka(block)) return false;
    const TMpxMapZametka fresh = NoteBlock(note);
    // Only the two icon names are taken from the note. The rest of the block, its coordinates
    // included, stays as read from the map.
    block.NameLib = fresh.NameLib;
    block.NamePic = fresh.NamePic;
    map.SetZametka(block);
    map.PostObject();
    return true;
}

bool RemoveNoteObject(TDataMap& map, int32_t noteId) {
    const int32_t index = map.FindByID(NoteObjectId(noteId), false);
    if (index < 0) return false;
    TLockLifted unlocked(map);
    map.DeleteObject(index, true);
    return true;
}

void LoadNotesOnMap(TNotebook& notebook, TDataMap& map) {
    // Adds without looking for objects already there, so calling it twice on one map would append
    // each note twice.
    for (const TNoteGroup& group : notebook.Groups())
        for (const TNote& note : group.Notes) AddNoteObject(map, note);
}

// ---- bookmarks -------------------------------------------------------------------------------------------

QString DefaultBookmarkName(int storedBookmarks, const QDateTime& now) {
    // The month is named in the language of the program's texts.
    const QLocale dates(TNotebook::tr("ru_RU", "locale of the month names"));
    // The number is the count of stored bookmarks plus one, so it can come again: with five stored
    // the next is 6, but after one is deleted it is 5 once more. The date and time help to tell
    // such names apart.
    return TNotebook::tr("Закладка %1 <%2 %3>")
        .arg(storedBookmarks + 1)
        .arg(dates.toString(now.date(), QStringLiteral("dd MMMM yyyy")), now.time().toString(QStringLiteral("hh:mm")));
}

QRectF BookmarkViewRect(const TBookmark& b, double angle, double cx, double cy) {
    float x = MapCoordinate(b.X), y = MapCoordinate(b.Y);
    float x1 = MapCoordinate(b.X1), y1 = MapCoordinate(b.Y1);
    if (angle != 0) {
        RotatePoint(x, y, angle, cx, cy);
        RotatePoint(x1, y1, angle, cx, cy);
    }
    // Turning can swap the corners, which would give a negative width or height. Half a turn about
    // (5,2) takes (0,0) and (10,4) to (10,4) and (0,0); normalized() restores the rectangle from
    // (0,0), 10 wide and 4 high.
    return QRectF(QPointF(x, y), QPointF(x1, y1)).normalized();
}

QByteArray BookmarkPicture(const QImage& mapImage) {
    if (mapImage.isNull()) return {};
    // A fifth of each side, so 1003 by 604 becomes 200 by 120. The lower bound of 1 matters for
    // sides under five pixels, which would divide to 0 and give a null image.
    const QImage small = mapImage.scaled(std::max(1, mapImage.width() / 5), std::max(1, mapImage.height() / 5),
                                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    return bytes;
}

QImage ReadBookmarkPicture(const QByteArray& bytes) {
    QImage image;
    if (bytes.isEmpty()) return image;
    // The format is first recognised from the data itself, then tried as BMP. Bytes that fit
    // neither give a null image, as empty input does.
    if (!image.loadFromData(bytes)) image.loadFromData(bytes, "BMP");
    return image;
}

}  // namespace urbis::directory
