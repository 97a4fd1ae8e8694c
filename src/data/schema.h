// The designed schema of the three databases, written once as data: every
// table with its fields and indexes, and every table view with its order,
// filter, master link and lookups. Schema upkeep and the table views read it.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace urbis::data {

enum class TDatabaseId { Main, User, Photo };

// Logical database names as the views declare them.
QString LogicalName(TDatabaseId db);

enum class TFieldType {
    Integer,    // 32-bit signed
    Word,       // 16-bit unsigned
    Float,      // 64-bit
    Boolean,
    Date,
    Time,
    DateTime,
    String,     // at most Size characters
    FixedChar,  // Size characters
    Memo,       // text (or bytes) of any length
    Blob,
    AutoInc,    // integer assigned by the database on insert
};

struct TFieldDesign {
    QString Name;
    TFieldType Type = TFieldType::Integer;
    int Size = 0;  // characters, for String and FixedChar

    bool operator==(const TFieldDesign&) const = default;
};

struct TIndexDesign {
    QString Name;
    QStringList Fields;
    bool Primary = false;  // unique
};

struct TTableDesign {
    TDatabaseId Database = TDatabaseId::Main;
    QString Name;
    std::vector<TFieldDesign> Fields;
    std::vector<TIndexDesign> Indexes;
    bool Upkeep = true;  // schema upkeep brings the stored table to this design

    const TFieldDesign* Field(const QString& name) const;  // case-insensitive
    const TIndexDesign* Index(const QString& name) const;  // case-insensitive
};

// A derived, read-only text field: follow Path from KeyField, each hop looking
// up a row of a table by its ID and taking one field; the text is cut to Width.
struct TLookupDesign {
    QString Name;
    QString KeyField;
    std::vector<std::pair<QString, QString>> Path;  // (table, field) hops
    int Width = 0;
};

struct TViewDesign {
    QString Name;
    QString Table;
    QString IndexName;          // order by this index of the table
    QStringList OrderFields;    // or by these fields (when no index is named)
    QString FilterText;         // in the catalogue's filter language
    bool Filtered = false;
    QString Master;             // master view, empty when none
    QStringList DetailFields;   // detail fields = master fields
    QStringList MasterFields;
    std::vector<TLookupDesign> Lookups;
};

// Every table of the three databases, in the order they are created.
const std::vector<TTableDesign>& TableDesigns();
const TTableDesign* FindTableDesign(const QString& name);  // case-insensitive

// Every table view in creation order.
const std::vector<TViewDesign>& ViewDesigns();

// The designs of the main and photo databases keep the publisher's IDs: any
// auto-increment field there becomes a plain integer. Idempotent; returns how
// many fields changed.
int ConvertAutoIncFields(std::vector<TTableDesign>& designs);

// The declared SQL type that stores a designed field, and the way back.
// Auto-increment fields are the table's INTEGER PRIMARY KEY.
QString SqlType(const TFieldDesign& field);
std::optional<TFieldDesign> FieldFromSql(const QString& name, const QString& declaredType, bool primaryKey);

// "Name" with embedded quotes doubled.
QString Quoted(const QString& identifier);
// An ORDER BY list: the fields quoted, then the row id, so that equal keys
// keep the order they were stored in.
QString OrderByFields(const QStringList& fields);

// Stored index names carry their table, since SQLite's index names are shared
// by a whole database; the designed name is what follows the separator.
QString StoredIndexName(const QString& table, const QString& index);
QString DesignedIndexName(const QString& table, const QString& stored);

// Parsers for the compact notation the catalogue is written in; exposed for the tests.
std::vector<TFieldDesign> ParseFields(const char* text);
std::vector<TIndexDesign> ParseIndexes(const char* text);

}  // namespace urbis::data
