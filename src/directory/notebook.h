// The user's own data: notes in their groups and bookmarks of map views, as
// stored in the user database, and the notes' objects on the map.
//
// These are the only things in the program that the user makes, so every
// change is one SQLite transaction, committed before the call returns; a
// change that cannot be committed is rolled back whole and reported, and
// the caller leaves the map as it was.
#pragma once

#include <QCoreApplication>
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "map/model/map_types.h"

namespace urbis {
class TDataMap;
}
namespace urbis::data {
class TDM;
class TDatabase;
}

namespace urbis::directory {

struct TNote {
    int32_t ID = 0;
    int32_t Link = 0;  // the group
    QString Name, NameLib, NamePic, Text;
    double X = 0, Y = 0;
};

struct TNoteGroup {
    int32_t ID = 0;
    QString Name;
    std::vector<TNote> Notes;  // in the order they were made
};

struct TBookmark {
    QString Name;
    double X = 0, Y = 0, X1 = 0, Y1 = 0;  // the view rectangle, map units
    QByteArray Bitmap;                    // a picture of the map (PNG; older ones a Windows bitmap)
};

// The group the first note goes into when the user has none.
extern const QString kFirstGroupName;

class TNotebook {
    // tr() with the class's full name as the translation context.
    Q_DECLARE_TR_FUNCTIONS(urbis::directory::TNotebook)

public:
    explicit TNotebook(data::TDM& dm);

    // The user database is open and can be read.
    bool Ready();
    // Why the last change failed, for the user.
    const QString& LastError() const { return m_error; }

    // ---- reading ----
    // Groups by name (then by ID), each with its notes; `withNotes` false
    // leaves the note lists empty.
    std::vector<TNoteGroup> Groups(bool withNotes = true);
    std::optional<TNoteGroup> Group(int32_t id);
    std::optional<TNote> Note(int32_t id);
    std::vector<TBookmark> Bookmarks();  // by name
    std::optional<TBookmark> Bookmark(const QString& name);

    // ---- changes, each one transaction ----
    // The group a new note goes to when none is chosen: the first by name,
    // "Мои заметки" made when there is no group at all.
    std::optional<int32_t> EnsureGroup();
    std::optional<int32_t> AddGroup(const QString& name);
    // The group of this name, made when there is none (one transaction with nothing else).
    std::optional<int32_t> GroupNamed(const QString& name);
    // Deletes the group and its notes; `deletedNotes` gets the notes' IDs.
    bool DeleteGroup(int32_t id, std::vector<int32_t>* deletedNotes = nullptr);
    // A note in an existing group; its new ID.
    std::optional<int32_t> AddNote(const TNote& note);
    // A note in the group named `group`, the group made when missing, both in one transaction.
    std::optional<int32_t> AddNoteToGroup(const QString& group, const TNote& note);
    // Name, icon, group and text of an existing note (its point stays).
    bool UpdateNote(const TNote& note);
    bool DeleteNote(int32_t id);

    bool AddBookmark(const TBookmark& bookmark);
    bool RenameBookmark(const QString& from, const QString& to);
    bool DeleteBookmark(const QString& name);

    // Field sizes of the stored texts: longer texts are cut to them.
    static constexpr int kNameSize = 40, kLibSize = 40, kPicSize = 30, kGroupSize = 40, kBookmarkSize = 30;

private:
    template <class Body> bool Change(const char* what, Body&& body);
    std::optional<int32_t> InsertGroup(const QString& name);
    std::optional<int32_t> FindGroup(const QString& name);
    std::optional<int32_t> InsertNote(const TNote& note);
    bool Fail(const QString& what, const QString& why);
    void Refresh();

    data::TDM& m_dm;
    QString m_error;
};

// ---- the notes on the map ----------------------------------------------------------------------

// A map coordinate as the map keeps it (32-bit): values beyond its range
// are held at its ends, and what is not a number at all becomes 0.
float MapCoordinate(double value);

// The map object of a note: ID = note ID + 1000000000, category 400001,
// layer 32, the note's point and icon (names cut to 30 characters).
int32_t NoteObjectId(int32_t noteId);
TMpxMapZametka NoteBlock(const TNote& note);
void AddNoteObject(TDataMap& map, const TNote& note);
// The note's object given its icon again, in place; false when it is not on the map.
bool SetNoteObjectIcon(TDataMap& map, const TNote& note);
bool RemoveNoteObject(TDataMap& map, int32_t noteId);
// Every note of every group as a map object (at start).
void LoadNotesOnMap(TNotebook& notebook, TDataMap& map);

// ---- bookmarks ---------------------------------------------------------------------------------

// "Закладка N <dd mmmm yyyy hh:mm>" with N = stored bookmarks + 1; the month
// is named in the genitive, as dates are written.
QString DefaultBookmarkName(int storedBookmarks, const QDateTime& now);
// The stored rectangle as the view shows it when the map is turned by
// `angle` degrees about (cx, cy): both corners turned with the map's rule.
QRectF BookmarkViewRect(const TBookmark& bookmark, double angle, double cx, double cy);
// The picture stored with a bookmark: the map's image at a fifth of its size, as PNG.
QByteArray BookmarkPicture(const QImage& mapImage);
// A stored picture read back: PNG, or a Windows bitmap kept by older versions.
QImage ReadBookmarkPicture(const QByteArray& bytes);

}  // namespace urbis::directory
