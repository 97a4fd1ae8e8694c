#include "data/data_module.h"
#include "data/phone_match.h"
#include "data/picture.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

#include "data/project_record.h"
#include "map/model/categories.h"
#include "map/model/data_map.h"

namespace urbis::data {

// ---- the ID list -------------------------------------------------------------------------------

bool TIdList::Contains(int32_t id) const {
    if (!m_sortedValid) {
        m_sorted = m_ids;
        std::sort(m_sorted.begin(), m_sorted.end());
        m_sortedValid = true;
    }
    return std::binary_search(m_sorted.begin(), m_sorted.end(), id);
}

void TIdList::Assign(std::vector<int32_t> ids) {
    m_ids = std::move(ids);
    Changed();
}

void TIdList::Append(int32_t id) {
    m_ids.push_back(id);
    Changed();
}

void TIdList::Changed() {
    m_sortedValid = false;
    m_sorted.clear();
    if (OnChanged) OnChanged();
}

// ---- locations and settings -------------------------------------------------------------------

QString FindBaseFolder(const QString& dataFolder) {
    const QDir dir(dataFolder);
    const QString base = FindNoCase(dataFolder, QStringLiteral("BASE"));
    if (QFileInfo(dir.filePath(base)).isDir()) return QDir::cleanPath(dir.filePath(base));
    if (QFileInfo::exists(dir.filePath(FindNoCase(dataFolder, QStringLiteral("data.dat")))))
        return QDir::cleanPath(dataFolder);
    return {};
}

namespace {
QString MainDatabaseIn(const QString& baseFolder) {
    return QDir(baseFolder).filePath(FindNoCase(baseFolder, QStringLiteral("data.dat")));
}


// Whether the user database can be written in `folder`, decided by SQLite
// itself: the file is opened (made when missing) and written to inside a
// transaction that is then rolled back. Rights do not tell (a read-only mount
// or share, a run as root answer them wrongly), and a probe file made
// exclusively beside it would tell a second process checking at the same
// moment that the folder is read-only. A writer holding the file is waited
// for, as every writer of the user database waits.
bool UserDatabaseWritableIn(const QString& folder) {
    if (!QFileInfo(folder).isWritable()) return false;
    const QString path = QDir(folder).filePath(FindNoCase(folder, QStringLiteral("user.dat")));
    const bool existed = QFileInfo::exists(path);
    if (existed && !QFileInfo(path).isFile()) return false;
    static std::atomic<int> counter{0};
    const QString connection = QStringLiteral("urbis-writable-%1").arg(counter++);
    bool writable = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        url.setQuery(QStringLiteral("mode=rwc"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("BEGIN IMMEDIATE")) && q.exec(QStringLiteral("PRAGMA user_version")) && q.next()) {
                // The stored value written back: a write SQLite refuses on a file it cannot change.
                const int version = q.value(0).toInt();
                writable = q.exec(QStringLiteral("PRAGMA user_version=%1").arg(version));
            }
            q.exec(QStringLiteral("ROLLBACK"));
            q = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!writable && !existed && QFileInfo(path).size() == 0) QFile::remove(path);
    return writable;
}

// Copies a file to `to` as an owner-only file, whole or not at all: the copy
// is written beside its place and then renamed into it.
bool CopyOwnerOnly(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    QFile target(part);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    bool ok = true;
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        ok = !chunk.isEmpty() && target.write(chunk) == chunk.size();
    }
    ok = ok && target.flush();
    target.close();
    ok = ok && target.error() == QFileDevice::NoError && QFile::rename(part, to);
    if (!ok) QFile::remove(part);
    return ok;
}

}  // namespace

QString MainDatabasePath(const QString& dataFolder) {
    const QString base = FindBaseFolder(dataFolder);
    return base.isEmpty() ? QString() : MainDatabaseIn(base);
}

QString DatabasePassword() {
    QSettings settings(QStringLiteral("urbis"), QStringLiteral("urbis"));
    return settings.value(QStringLiteral("database/password"), QStringLiteral("hT8!pxQv3Z")).toString();
}

QImage DecodePicture(const QByteArray& bytes) {
    // A header claiming an absurd size is refused before anything is allocated.
    if (!StoredPictureSize(bytes).isValid()) return {};
    return QImage::fromData(bytes, StoredPictureFormat(bytes));
}

// ---- the module -------------------------------------------------------------------------------

TDM::TDM(TDataMap* map) : m_map(map), m_tables(TableDesigns()) {
    ResultIDs.OnChanged = [this] {
        for (const char* name : {"MainTable", "MainTable1stShow"})
            if (TTableView* v = View(QString::fromLatin1(name))) v->FilterChanged();
    };
    FavouriteIDs.OnChanged = [this] {
        if (!FavouritesMode) return;
        for (const char* name : {"MainTable", "MainTable1stShow"})
            if (TTableView* v = View(QString::fromLatin1(name))) v->FilterChanged();
    };
    PrefilterIDs.OnChanged = [this] {
        if (TTableView* v = View(QStringLiteral("MainSearsh"))) v->FilterChanged();
    };
}

TDM::~TDM() {
    SetTablesActive(false);
    m_views.clear();  // queries end before their connections close
    for (auto& db : m_databases) db.reset();
}

void TDM::SetLocation(const QString& dataFolder, const QString& userFolder) {
    m_dataFolder = dataFolder;
    m_userFolder = userFolder;
    m_baseFolder = FindBaseFolder(dataFolder);
}

QString TDM::DatabasePath(TDatabaseId db) const {
    if (m_baseFolder.isEmpty()) return {};
    const QDir base(m_baseFolder);
    switch (db) {
    case TDatabaseId::Main: return MainDatabaseIn(m_baseFolder);
    case TDatabaseId::Photo: return base.filePath(FindNoCase(m_baseFolder, QStringLiteral("photo.dat")));
    case TDatabaseId::User: {
        // The user's notes must be writable: beside the data when that folder
        // can be written, otherwise in the user's own data folder.
        if (m_userFolder.isEmpty() || UserDatabaseWritableIn(m_baseFolder))
            return base.filePath(FindNoCase(m_baseFolder, QStringLiteral("user.dat")));
        QDir().mkpath(m_userFolder);
        return QDir(m_userFolder).filePath(FindNoCase(m_userFolder, QStringLiteral("user.dat")));
    }
    }
    return {};
}

bool TDM::Fail(const QString& message) {
    m_error = message;
    return false;
}

TTableView* TDM::View(const QString& name) {
    for (auto& v : m_views)
        if (v->Name() == name) return v.get();
    return nullptr;
}

int TDM::ConvertAutoIncFields() { return data::ConvertAutoIncFields(m_tables); }

void TDM::CreateViews() {
    m_views.clear();
    for (const auto& design : ViewDesigns()) {
        const TTableDesign* table = nullptr;
        for (const auto& t : m_tables)
            if (t.Name.compare(design.Table, Qt::CaseInsensitive) == 0) table = &t;
        TDatabase* db = m_databases[static_cast<size_t>(table->Database)].get();
        TViewDesign own = design;
        own.Master.clear();
        m_views.push_back(std::make_unique<TTableView>(own, *table, *db));
        if (!design.Master.isEmpty())
            m_views.back()->SetMaster(View(design.Master), design.DetailFields, design.MasterFields);
    }
    WireEvents();
}

void TDM::WireEvents() {
    // The favourites are all the user's favourites, whatever list was shown before.
    auto inResults = [this](const std::vector<QVariant>& v) {
        return FavouritesMode ? FavouriteIDs.Contains(v[0].toInt()) : ResultIDs.Contains(v[0].toInt());
    };
    for (const char* name : {"MainTable", "MainTable1stShow"}) {
        TTableView* v = View(QString::fromLatin1(name));
        v->SetFilterFunction({QStringLiteral("ID")}, inResults);
        v->BeforeDelete = [this](TTableView& view) { MainTableBeforeDelete(view); };
    }
    View(QStringLiteral("MainSearsh"))->SetFilterFunction({QStringLiteral("ID")}, [this](const std::vector<QVariant>& v) {
        return PrefilterIDs.Contains(v[0].toInt());
    });
    for (const char* name : {"AddressTable", "AddressTable1stShow", "ReklamaTable", "ReklamaTable1stShow",
                             "TovarTable", "AddressSearsh"}) {
        TTableView* v = View(QString::fromLatin1(name));
        v->BeforeInsert = v->BeforeEdit = [this](TTableView& view) { AddressTableBeforeEdit(view); };
    }
    View(QStringLiteral("MainZametTable"))->BeforeDelete = [this](TTableView& v) { MainZametTableBeforeDelete(v); };
    View(QStringLiteral("ZametTable"))->BeforeDelete = [this](TTableView& v) { ZametTableBeforeDelete(v); };
}

bool TDM::OpenDatabases() {
    m_error.clear();
    m_warnings.clear();
    m_notices.clear();
    m_backupsMade.clear();
    m_views.clear();  // a second opening starts afresh
    for (auto& design : m_tables)
        if (m_overlaidTables.contains(design.Name)) design.Database = TDatabaseId::Main;
    m_overlaidTables.clear();
    auto progress = [this](const char* step) {
        if (OnProgress) OnProgress(tr(step));
    };
    if (m_baseFolder.isEmpty())
        return Fail(tr("Нет папки данных BASE в %1").arg(QDir::toNativeSeparators(m_dataFolder)));
    m_password = DatabasePassword();

    // The main database comes from the publisher and is never made up empty;
    // the user and photo databases start empty on a first run.
    progress(QT_TRANSLATE_NOOP("urbis::data::TDM", "Открытие баз данных"));
    for (TDatabaseId id : {TDatabaseId::Main, TDatabaseId::User, TDatabaseId::Photo}) {
        const QString path = DatabasePath(id);
        if (id == TDatabaseId::User && !MoveUserDatabase(path)) return false;
        auto db = std::make_unique<TDatabase>(id, path);
        QString why;
        if (!db->Open(id != TDatabaseId::Main, &why, m_publisherReadOnly && id != TDatabaseId::User)) return Fail(why);
        m_databases[static_cast<size_t>(id)] = std::move(db);
    }
    CategoryScales.clear();
    CreateViews();

    progress(QT_TRANSLATE_NOOP("urbis::data::TDM", "Проверка таблиц"));
    // The stored tables of each database, read at once; missing tables of a
    // database are made in one transaction: all or none.
    std::map<const TDatabase*, TStoredTables> stored;
    auto readStructures = [&](TDatabase& db) {
        auto tables = db.ReadStructures();
        if (!tables)
            return Fail(db.Damaged() ? db.DamageMessage()
                                     : tr("Не удалось прочитать структуру %1").arg(QDir::toNativeSeparators(db.Path())));
        stored[&db] = std::move(*tables);
        return true;
    };
    for (const auto& db : m_databases)
        if (!readStructures(*db)) return false;
    // An older city whose stored tables differ from this version's designs
    // is brought to them in place, as before, when its file may be written:
    // a stored table cannot be overlaid. Otherwise the publisher's files stay
    // read-only to the program.
    for (TDatabaseId id : {TDatabaseId::Main, TDatabaseId::Photo}) {
        TDatabase& db = *m_databases[static_cast<size_t>(id)];
        if (!m_publisherReadOnly || !db.ReadOnly() || !QFileInfo(db.Path()).isWritable()) continue;
        const TStoredTables& tables = stored[&db];
        const bool differs = std::any_of(m_tables.begin(), m_tables.end(), [&](const TTableDesign& design) {
            const auto table = tables.find(design.Name.toLower());
            return design.Database == id && design.Upkeep && table != tables.end() && DiffersFromDesign(design, table->second);
        });
        QString why;
        if (differs && (!db.Open(false, &why) || !readStructures(db))) return m_error.isEmpty() ? Fail(why) : false;
    }
    // The main database is the publisher's: a file without the project
    // record (an empty file, a database of something else) is refused as it
    // is, never made into one. One with its record but without tables of
    // this version's catalogue is an older city: it gets the missing tables,
    // in the file itself when its folder can be written, else in the user's
    // database, which the publisher's file is then read beside.
    TDatabase& main = *m_databases[static_cast<size_t>(TDatabaseId::Main)];
    const QString mainName = QDir::toNativeSeparators(main.Path());
    {
        QSqlError error;
        const bool hasRecord = stored[&main].contains(QStringLiteral("data")) && ProjectRowId(main.Sql(), &error).has_value();
        main.NoteError(error);
        if (main.Damaged()) return Fail(main.DamageMessage());
        if (!hasRecord)
            return Fail(tr("%1 не является базой данных города: в ней нет записи проекта.\n"
                                       "Файл оставлен без изменений.")
                            .arg(mainName));
    }
    QStringList missingInMain;
    for (const auto& view : m_views)
        if (&view->Database() == &main && !stored[&main].contains(view->Table().Name.toLower()) &&
            !missingInMain.contains(view->Table().Name))
            missingInMain << view->Table().Name;
    if (!missingInMain.isEmpty() && (main.ReadOnly() || !QFileInfo(QFileInfo(main.Path()).absolutePath()).isWritable())) {
        for (auto& design : m_tables)
            if (missingInMain.contains(design.Name)) design.Database = TDatabaseId::User, m_overlaidTables << design.Name;
        CreateViews();
    }
    TDatabase& user = *m_databases[static_cast<size_t>(TDatabaseId::User)];
    const bool favouritesNew = !stored[&user].contains(QStringLiteral("favourites"));
    for (const auto& db : m_databases) {
        bool inTransaction = false;
        for (const auto& view : m_views) {
            if (&view->Database() != db.get() || stored[db.get()].contains(view->Table().Name.toLower())) continue;
            if (!inTransaction) {
                // Another process may be making the same tables (two first
                // starts at once): take the write lock, waiting for it, and
                // read again which tables are still missing.
                inTransaction = QSqlQuery(db->Sql()).exec(QStringLiteral("BEGIN IMMEDIATE"));
                if (auto now = db->ReadStructures(); inTransaction && now) {
                    stored[db.get()] = std::move(*now);
                    if (stored[db.get()].contains(view->Table().Name.toLower())) continue;
                }
            }
            QString why;
            if (!db->CreateTable(view->Table(), &why)) {
                if (inTransaction) db->Sql().rollback();
                return Fail(tr("Не удалось создать таблицу %1 в %2.\n%3")
                                .arg(view->Table().Name, QDir::toNativeSeparators(db->Path()), why));
            }
            stored[db.get()][view->Table().Name.toLower()];  // made: read back below
        }
        if (inTransaction && !db->Sql().commit())
            return Fail(tr("Не удалось записать %1").arg(QDir::toNativeSeparators(db->Path())));
        if (inTransaction && !readStructures(*db)) return false;
    }
    if (!UpgradeTables(stored)) return false;
    // Once brought to this version, the publisher's files are only read.
    for (TDatabaseId id : {TDatabaseId::Main, TDatabaseId::Photo}) {
        TDatabase& db = *m_databases[static_cast<size_t>(id)];
        QString why;
        if (m_publisherReadOnly && !db.ReadOnly() && !db.Open(false, &why, true)) return Fail(why);
    }

    progress(QT_TRANSLATE_NOOP("urbis::data::TDM", "Открытие таблиц"));
    SetTablesActive(true);

    progress(QT_TRANSLATE_NOOP("urbis::data::TDM", "Загрузка справочника"));
    ApplyCategoryVisibility();
    LoadListBanners();
    m_firmCacheDue = true;
    m_wordIndex.reset();
    LoadCategoryScales();
    LoadFavourites(favouritesNew);
    ShowAllFirms();

    const bool complete = ProjectComplete();
    // A damaged file shows as tables and a map that seem empty: the damage is
    // what the user must hear of, not what it hides.
    if (const QString damage = DamageMessage(); !damage.isEmpty()) {
        SetTablesActive(false);
        return Fail(damage);
    }
    if (!complete) m_warnings << tr("Данные города неполные: нет записи проекта или карты");
    // This start went well: copies kept from an earlier restructure can go.
    for (const auto& db : m_databases)
        if (!m_backupsMade.contains(db->BackupPath()) && QFileInfo::exists(db->BackupPath()))
            QFile::remove(db->BackupPath());
    return true;
}

bool TDM::MoveUserDatabase(const QString& path) {
    // The user's notes beside a data folder that can no longer be written
    // move to the user's own folder on first use: an empty database there
    // would hide them. The copy, once made, is the one in use, so the user
    // is told of the move once.
    const QString inBase = QDir(m_baseFolder).filePath(FindNoCase(m_baseFolder, QStringLiteral("user.dat")));
    if (QFileInfo(path) == QFileInfo(inBase) || QFileInfo::exists(path) || !QFileInfo(inBase).isFile()) return true;
    // Changes committed to the write-ahead log but not yet into the file
    // travel with it; SQLite takes them in when it opens the copy.
    QFile::remove(path + QStringLiteral("-wal"));
    const bool withLog = QFileInfo(inBase + QStringLiteral("-wal")).isFile();
    if ((withLog && !CopyOwnerOnly(inBase + QStringLiteral("-wal"), path + QStringLiteral("-wal"))) ||
        !CopyOwnerOnly(inBase, path))
        return Fail(tr("Папка с данными города закрыта для записи, а ваши заметки не удалось перенести из %1 в %2.")
                        .arg(QDir::toNativeSeparators(inBase), QDir::toNativeSeparators(path)));
    m_notices << tr("Папка с данными города закрыта для записи: ваши заметки и закладки перенесены "
                                "и теперь хранятся в %1.")
                     .arg(QDir::toNativeSeparators(path));
    return true;
}

QString TDM::DamageMessage() const {
    for (const auto& db : m_databases)
        if (db && db->Damaged()) return db->DamageMessage();
    return {};
}

bool TDM::UpgradeTables(const std::map<const TDatabase*, TStoredTables>& stored) {
    m_verifiedTables.clear();
    QStringList done;
    for (const auto& view : m_views) {
        const TTableDesign& design = view->Table();
        if (!design.Upkeep || done.contains(design.Name)) continue;
        done << design.Name;
        TDatabase& db = view->Database();
        const TStoredTables& tables = stored.at(&db);
        const auto table = tables.find(design.Name.toLower());
        bool changed = false;
        QString why = tr("структура не читается");
        if (table == tables.end() || !db.Restructure(design, table->second, &changed, &why)) {
            for (auto& d : m_databases) d->RollbackUpkeep();
            return Fail(tr("Не удалось обновить таблицу %1 в %2.\n%3")
                            .arg(design.Name, QDir::toNativeSeparators(db.Path()), why));
        }
        if (changed && !m_backupsMade.contains(db.BackupPath())) m_backupsMade << db.BackupPath();
        m_verifiedTables << design.Name;
    }
    for (auto& d : m_databases) {
        QString why;
        if (!d->CommitUpkeep(&why))
            return Fail(tr("Не удалось обновить %1.\n%2").arg(QDir::toNativeSeparators(d->Path()), why));
    }
    return true;
}

void TDM::SetTablesActive(bool open) {
    // A view that cannot be opened stays closed; the others go on. Views whose
    // tables (and lookup tables) the upkeep has just checked need no probe.
    for (auto& v : m_views) {
        if (!open) {
            v->Close();
            continue;
        }
        bool verified = m_verifiedTables.contains(v->Table().Name);
        for (const auto& lookup : v->Design().Lookups)
            for (const auto& hop : lookup.Path) verified = verified && m_verifiedTables.contains(hop.first);
        v->Open(verified);
    }
}

void TDM::InvalidateTable(const QString& table) {
    for (auto& v : m_views)
        if (v->Active() && v->Table().Name == table) v->Refresh();
}

// ---- project record and settings ---------------------------------------------------------------

TTableView* TDM::ProjectRecord() {
    TTableView* t = View(QStringLiteral("ProjectTable"));
    if (!t || !t->Active() || t->IsEmpty()) return nullptr;
    QSqlError error;
    const std::optional<qint64> row = ProjectRowId(t->Database().Sql(), &error);
    t->Database().NoteError(error);
    return row && t->LocateRow(*row) ? t : nullptr;
}

TProjectRecord TDM::Project() {
    TProjectRecord p;
    TTableView* t = ProjectRecord();
    // The user's value of a setting, else the publisher's; invalid when neither is stored.
    const std::map<QString, QVariant> user = UserSettings();
    auto stored = [&](const char* field) -> QVariant {
        const QString name = QString::fromLatin1(field);
        if (const auto it = user.find(name); it != user.end()) return it->second;
        if (t && !t->IsNull(name)) return t->Value(name);
        return {};
    };
    auto real = [&](const char* field, double& out) {
        if (const QVariant v = stored(field); v.isValid()) out = v.toDouble();
    };
    auto integer = [&](const char* field, int32_t& out) {
        if (const QVariant v = stored(field); v.isValid()) out = v.toInt();
    };
    auto flag = [&](const char* field, bool& out) {
        if (const QVariant v = stored(field); v.isValid()) out = v.toBool();
    };
    if (t) {
        p.NameProject = t->Text(QStringLiteral("NAMEPROJECT"));
        p.DatePublic = t->Value(QStringLiteral("DATE_PUBLIC")).toDate();
    }
    real("PointX", p.PointX);
    real("PointY", p.PointY);
    real("Scale", p.Scale);
    real("MinScaleAddress", p.MinScaleAddress);
    real("MinScale3D", p.MinScale3D);
    real("FindScale", p.FindScale);
    integer("View3DAngle", p.View3DAngle);
    integer("ColorSelect", p.ColorSelect);
    integer("ColorBackground", p.ColorBackground);
    integer("ColorSearch", p.ColorSearch);
    integer("TimeBlink", p.TimeBlink);
    integer("ObjectView", p.ObjectView);
    flag("View3D", p.View3D);
    real("MinScale", p.MinScale);
    real("MaxScale", p.MaxScale);
    flag("Fly", p.Fly);
    flag("Clues", p.Clues);
    // Values that would stop the map from showing anything fall back to the defaults.
    const TProjectRecord defaults;
    if (!(p.Scale > 0)) p.Scale = defaults.Scale;
    if (!(p.MaxScale > 0)) p.MaxScale = defaults.MaxScale;
    if (!(p.MinScale > 0) || p.MinScale > p.MaxScale) p.MinScale = std::min(defaults.MinScale, p.MaxScale);
    if (p.TimeBlink <= 0) p.TimeBlink = defaults.TimeBlink;
    if (!(p.FindScale > 0)) p.FindScale = defaults.FindScale;
    return p;
}

// ---- the user's settings ------------------------------------------------------------------------

namespace {

enum class TSettingKind { Integer, Real, Colour, Flag };

struct TSettingDesign {
    const char* Name;
    TSettingKind Kind;
    double Least, Most;
};

// As the settings dialog bounds them.
constexpr TSettingDesign kSettings[] = {
    {"ObjectView", TSettingKind::Integer, 0, 10},
    {"FindScale", TSettingKind::Real, 1, 100000},
    {"MinScale3D", TSettingKind::Real, 1, 100000},
    {"View3DAngle", TSettingKind::Integer, 0, 90},
    {"MinScaleAddress", TSettingKind::Real, 1, 100000},
    {"ColorSelect", TSettingKind::Colour, 0, 0xFFFFFF},
    {"ColorBackground", TSettingKind::Colour, 0, 0xFFFFFF},
    {"ColorSearch", TSettingKind::Colour, 0, 0xFFFFFF},
    {"TimeBlink", TSettingKind::Integer, 1, 5},
    {"View3D", TSettingKind::Flag, 0, 1},
    {"Fly", TSettingKind::Flag, 0, 1},
    {"Clues", TSettingKind::Flag, 0, 1},
    {"Alias", TSettingKind::Flag, 0, 1},  // the settings table's, not the project record's
};

const QString kAlias = QStringLiteral("Alias");

const TSettingDesign* SettingDesign(const QString& name) {
    for (const TSettingDesign& d : kSettings)
        if (name.compare(QLatin1String(d.Name), Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

// The project record's setting fields, the user's table has the same names.
QStringList RecordSettingNames() {
    QStringList names = SettingNames();
    names.removeAll(kAlias);
    return names;
}

bool SameSetting(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid()) return false;
    return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
}

}  // namespace

const QStringList& SettingNames() {
    static const QStringList names = [] {
        QStringList n;
        for (const TSettingDesign& d : kSettings) n << QString::fromLatin1(d.Name);
        return n;
    }();
    return names;
}

TSettingType SettingType(const QString& name) {
    const TSettingDesign* d = SettingDesign(name);
    if (!d || d->Kind == TSettingKind::Integer || d->Kind == TSettingKind::Colour) return TSettingType::Integer;
    return d->Kind == TSettingKind::Real ? TSettingType::Real : TSettingType::Flag;
}

QString SettingName(const QString& name) {
    const TSettingDesign* d = SettingDesign(name);
    return d ? QString::fromLatin1(d->Name) : QString();
}

QVariant CheckedSetting(const QString& name, const QVariant& value, QString* error) {
    auto refuse = [&](const QString& why) {
        if (error) *error = why;
        return QVariant();
    };
    const TSettingDesign* d = SettingDesign(name);
    if (!d) return refuse(QCoreApplication::translate("urbis::data::TDM", "Нет такой настройки: %1").arg(name));
    const QString spelt = QString::fromLatin1(d->Name);
    const bool typed = value.typeId() == QMetaType::QString;
    const QString text = typed ? value.toString().trimmed() : QString();
    double number = 0;
    bool ok = false;
    if (d->Kind == TSettingKind::Flag) {
        if (typed) {
            const QString lower = text.toLower();
            if (lower == QLatin1String("true") || lower == QLatin1String("1")) number = 1, ok = true;
            else if (lower == QLatin1String("false") || lower == QLatin1String("0")) number = 0, ok = true;
        } else if (value.typeId() == QMetaType::Bool) {
            number = value.toBool(), ok = true;
        } else {
            number = value.toDouble(&ok);
            ok = ok && (number == 0 || number == 1);
        }
        if (!ok)
            return refuse(QCoreApplication::translate("urbis::data::TDM", "Настройка %1 принимает 0 или 1 (false или true), а не «%2»")
                              .arg(spelt, value.toString()));
        return QVariant(number != 0);
    }
    if (typed && d->Kind != TSettingKind::Real) {
        const qlonglong whole = text.toLongLong(&ok, 0);  // 0x... for colours
        number = static_cast<double>(whole);
    } else {
        number = typed ? text.toDouble(&ok) : value.toDouble(&ok);
        if (ok && d->Kind != TSettingKind::Real) ok = number == std::floor(number);
    }
    if (!ok || !std::isfinite(number))
        return refuse(QCoreApplication::translate("urbis::data::TDM", "Настройка %1: «%2» — не число")
                          .arg(spelt, value.toString()));
    if (number < d->Least || number > d->Most)
        return refuse(QCoreApplication::translate("urbis::data::TDM", "Настройка %1 принимает значения от %2 до %3, а не %4")
                          .arg(spelt, QString::number(d->Least, 'g', 10), QString::number(d->Most, 'g', 10),
                               QString::number(number, 'g', 10)));
    if (d->Kind == TSettingKind::Real) return QVariant(number);
    return QVariant(static_cast<int32_t>(number));
}

std::map<QString, QVariant> TDM::PublisherSettings() {
    std::map<QString, QVariant> values;
    TTableView* t = ProjectRecord();
    if (!t) return values;
    for (const QString& name : RecordSettingNames())
        if (!t->IsNull(name)) values[name] = t->Value(name);
    return values;
}

std::map<QString, QVariant> TDM::UserSettings() {
    std::map<QString, QVariant> values;
    TDatabase* user = Database(TDatabaseId::User);
    if (!user || !user->IsOpen()) return values;
    // Read from the file, not through a view: another process (a second
    // copy, urbis-cli) may have stored a value since.
    const QStringList names = RecordSettingNames();
    QStringList columns;
    for (const QString& name : names) columns << Quoted(name);
    QSqlQuery q(user->Sql());
    if (q.exec(QStringLiteral("SELECT %1 FROM \"Settings\" WHERE \"ID\"=1").arg(columns.join(QLatin1Char(',')))) && q.next())
        for (int i = 0; i < names.size(); ++i)
            if (!q.value(i).isNull()) values[names[i]] = q.value(i);
    if (q.exec(QStringLiteral("SELECT \"Alias\" FROM \"config\" WHERE \"Alias\" IS NOT NULL ORDER BY rowid LIMIT 1")) &&
        q.next())
        values[kAlias] = q.value(0).toBool();
    return values;
}

std::map<QString, QVariant> TDM::Settings() {
    const TProjectRecord p = Project();
    return {{QStringLiteral("ObjectView"), p.ObjectView},
            {QStringLiteral("FindScale"), p.FindScale},
            {QStringLiteral("MinScale3D"), p.MinScale3D},
            {QStringLiteral("View3DAngle"), p.View3DAngle},
            {QStringLiteral("MinScaleAddress"), p.MinScaleAddress},
            {QStringLiteral("ColorSelect"), p.ColorSelect},
            {QStringLiteral("ColorBackground"), p.ColorBackground},
            {QStringLiteral("ColorSearch"), p.ColorSearch},
            {QStringLiteral("TimeBlink"), p.TimeBlink},
            {QStringLiteral("View3D"), p.View3D},
            {QStringLiteral("Fly"), p.Fly},
            {QStringLiteral("Clues"), p.Clues},
            {kAlias, Alias()}};
}

bool TDM::SetUserSettings(const std::map<QString, QVariant>& values, QString* error) {
    // Every value checked before anything is written.
    std::vector<std::pair<QString, QVariant>> checked;
    for (const auto& [name, value] : values) {
        const QVariant v = CheckedSetting(name, value, error);
        if (!v.isValid()) return false;
        checked.emplace_back(SettingName(name), v);
    }
    TDatabase* user = Database(TDatabaseId::User);
    const QString file = user ? QDir::toNativeSeparators(user->Path()) : QString();
    auto fail = [&](const QSqlError& why) {
        if (error) *error = tr("Не удалось записать %1.\n%2").arg(file, why.text());
        if (user) user->Sql().rollback();
        return false;
    };
    if (!user || !user->IsOpen() || user->ReadOnly()) {
        if (error) *error = tr("Не удалось записать %1").arg(file);
        return false;
    }
    if (checked.empty()) return true;
    const std::map<QString, QVariant> publisher = PublisherSettings();
    QSqlQuery q(user->Sql());
    // One transaction, the write lock taken first: a second process storing
    // its settings at the same moment waits, and never makes a second row.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) return fail(q.lastError());
    if (!q.exec(QStringLiteral("INSERT OR IGNORE INTO \"Settings\" (\"ID\") VALUES (1)"))) return fail(q.lastError());
    bool aliasWritten = false;
    for (const auto& [name, value] : checked) {
        if (name == kAlias) {
            q.prepare(QStringLiteral("UPDATE \"config\" SET \"Alias\"=?"));
            q.addBindValue(value);
            if (!q.exec()) return fail(q.lastError());
            if (q.numRowsAffected() == 0) {
                q.prepare(QStringLiteral("INSERT INTO \"config\" (\"Alias\") VALUES (?)"));
                q.addBindValue(value);
                if (!q.exec()) return fail(q.lastError());
            }
            aliasWritten = true;
            continue;
        }
        // The publisher's own value is not pinned: a new release of the city may change it.
        const auto it = publisher.find(name);
        const bool publishers = it != publisher.end() && SameSetting(it->second, value);
        q.prepare(QStringLiteral("UPDATE \"Settings\" SET %1=? WHERE \"ID\"=1").arg(Quoted(name)));
        q.addBindValue(publishers ? QVariant() : value);
        if (!q.exec()) return fail(q.lastError());
    }
    if (!user->Sql().commit()) return fail(user->Sql().lastError());
    user->NoteWrite(QStringLiteral("Settings"));
    if (aliasWritten) {
        user->NoteWrite(QStringLiteral("config"));
        InvalidateTable(QStringLiteral("config"));
    }
    InvalidateTable(QStringLiteral("Settings"));
    return true;
}

QByteArray TDM::MapBlob() {
    TTableView* t = ProjectRecord();
    return t ? t->Bytes(QStringLiteral("DATA")) : QByteArray();
}

bool TDM::ProjectComplete() {
    TTableView* t = View(QStringLiteral("ProjectTable"));
    if (!t || !t->Active()) return false;
    QSqlError error;
    const std::optional<qint64> row = ProjectRowId(t->Database().Sql(), &error);
    t->Database().NoteError(error);
    if (!row) return false;
    // The map's size, without reading the map.
    QSqlQuery q(t->Database().Sql());
    q.prepare(QStringLiteral("SELECT length(\"DATA\") FROM \"Data\" WHERE rowid=?"));
    q.addBindValue(*row);
    if (q.exec() && q.next()) return q.value(0).toLongLong() > 0;
    t->Database().NoteError(q.lastError());
    return false;
}

bool TDM::Alias() {
    // Smooth unless the user chose the fast drawing: small names come out
    // garbled without it, and a new user never opens the View menu.
    const std::map<QString, QVariant> user = UserSettings();
    const auto it = user.find(kAlias);
    return it == user.end() || it->second.toBool();
}

void TDM::SetAlias(bool on) { SetUserSettings({{kAlias, on}}); }

void TDM::ApplyProjectSettings() {
    const TProjectRecord p = Project();
    const bool alias = Alias();
    if (OnSetBackgroundColor) OnSetBackgroundColor(p.ColorBackground);
    if (m_map) {
        tMpxMapOptions o = m_map->Options;
        o.ObjectView = p.ObjectView;
        o.MinScaleAddress = p.MinScaleAddress;
        o.MinScale3D = static_cast<float>(p.MinScale3D);
        o.SetView3DAngle(p.View3DAngle);
        o.View3D = p.View3D;
        o.AntiAliasing = alias ? kSmoothingHighQuality : kSmoothingNone;
        o.UseGDIPlus = alias;
        m_map->SetOptions(o);
    }
    m_blinkIntervalMs = p.TimeBlink * 1000;
    m_aliasCopy = alias;
}

bool TDM::SaveProjectSettings() {
    std::map<QString, QVariant> values;
    if (OnGetBackgroundColor) values[QStringLiteral("ColorBackground")] = OnGetBackgroundColor();
    if (m_map) {
        const tMpxMapOptions& o = m_map->Options;
        values[QStringLiteral("ObjectView")] = o.ObjectView;
        values[QStringLiteral("MinScaleAddress")] = o.MinScaleAddress;
        values[QStringLiteral("MinScale3D")] = static_cast<double>(o.MinScale3D);
        values[QStringLiteral("View3DAngle")] = o.View3DAngle;
    }
    return SetUserSettings(values);
}

// ---- lists and caches ----------------------------------------------------------------------------

const std::vector<TTypeMainTable>& TDM::FirmCache() {
    if (m_firmCacheDue) BuildFirmCache();
    return m_firmCache;
}

void TDM::ClearFirmCache() {
    m_firmCache.clear();
    m_firmCacheDue = false;
}

void TDM::BuildFirmCache() {
    ClearFirmCache();
    TTableView* firms = View(QStringLiteral("MainTable"));
    if (!firms->Active()) return;
    // Every firm, in name order (rating, then name), whatever the firm view
    // is filtered or sorted by when the cache is asked for; read with queries
    // of their own, so no view moves and a card shown keeps its records.

    // The phones of every firm, its addresses in the address view's order
    // (by firm, then as entered), read in one pass in stored order.
    std::unordered_map<int32_t, QString> phones;
    std::unordered_map<int32_t, std::vector<QString>> numbers;
    std::vector<QString> fields;
    auto clean = [](QString s) { return s.remove(QLatin1Char('-')).trimmed(); };
    QSqlQuery q(firms->Database().Sql());
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT \"Link\",\"Phone\",\"FAX\" FROM \"Address\" ORDER BY rowid"))) {
        while (q.next()) {
            const int32_t firm = q.value(0).toInt();
            for (int column : {1, 2}) {
                const QString field = q.value(column).toString();
                if (field.isEmpty()) continue;
                for (QString& n : PhoneNumbers(field)) numbers[firm].push_back(std::move(n));
                if (field.contains(QLatin1Char('+')) && fields.size() < 4096) fields.push_back(field);
            }
            QString& p = phones[firm];
            if (p.size() > 255) continue;
            p += QLatin1Char(' ') + clean(q.value(1).toString()) + QLatin1Char(' ') + clean(q.value(2).toString());
        }
    }
    m_phoneCountryCode = CommonCountryCode(fields);

    const TIndexDesign* byName = firms->Table().Index(QStringLiteral("NAMEINDEX"));
    if (!q.exec(QStringLiteral("SELECT \"ID\",\"Name\",\"WWW\",\"Email\" FROM \"Main\" ORDER BY ") +
                OrderByFields(byName ? byName->Fields : QStringList())))
        return;
    while (q.next()) {
        TTypeMainTable firm;
        firm.ID = q.value(0).toInt();
        firm.Name = q.value(1).toString().toUpper().left(128);
        firm.Web = q.value(2).toString().toUpper().left(64);
        firm.Email = q.value(3).toString().toUpper().left(64);
        if (auto it = phones.find(firm.ID); it != phones.end()) firm.Phones = it->second.left(255);
        if (auto it = numbers.find(firm.ID); it != numbers.end()) firm.PhoneDigits = PhoneDigitList(it->second);
        m_firmCache.push_back(std::move(firm));
    }
}

void TDM::ShowAllFirms() {
    TTableView* search = View(QStringLiteral("MainSearsh"));
    search->SetFilter(QString());
    std::vector<int32_t> ids;
    if (search->Active()) {
        const int from = search->Listed() ? std::max(search->RecNo(), 0) : 0;
        int at = 0;
        search->ForEach({QStringLiteral("ID")}, [&](const std::vector<QVariant>& v) {
            if (at++ >= from) ids.push_back(v[0].toInt());
        });
    }
    ResultIDs.Assign(std::move(ids));
}

void TDM::LoadFavourites(bool carryOver) {
    TDatabase* user = Database(TDatabaseId::User);
    TDatabase* main = Database(TDatabaseId::Main);
    if (carryOver && !user->ReadOnly()) {
        // The favourites an older version kept in the publisher's file.
        std::vector<int32_t> chosen;
        QSqlQuery q(main->Sql());
        if (q.exec(QStringLiteral("SELECT ID FROM Main WHERE Chosen>0")))
            while (q.next()) chosen.push_back(q.value(0).toInt());
        if (!chosen.empty() && QSqlQuery(user->Sql()).exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            QSqlQuery insert(user->Sql());
            insert.prepare(QStringLiteral("INSERT OR IGNORE INTO Favourites (ID) VALUES (?)"));
            bool ok = true;
            for (int32_t id : chosen) {
                insert.addBindValue(id);
                ok = ok && insert.exec();
            }
            if (!ok || !user->Sql().commit()) user->Sql().rollback();
        }
    }
    std::vector<int32_t> ids;
    QSqlQuery q(user->Sql());
    if (q.exec(QStringLiteral("SELECT ID FROM Favourites ORDER BY ID")))
        while (q.next()) ids.push_back(q.value(0).toInt());
    else user->NoteError(q.lastError());
    FavouriteIDs.Assign(std::move(ids));
}

bool TDM::AddFavourite(int32_t firmId) {
    TDatabase* user = Database(TDatabaseId::User);
    if (!user || user->ReadOnly()) return false;
    QSqlQuery q(user->Sql());
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO Favourites (ID) VALUES (?)"));
    q.addBindValue(firmId);
    if (!q.exec()) return false;
    user->NoteWrite(QStringLiteral("Favourites"));
    if (!FavouriteIDs.Contains(firmId)) {
        std::vector<int32_t> ids = FavouriteIDs.Ids();  // in ID order, as read
        ids.insert(std::lower_bound(ids.begin(), ids.end(), firmId), firmId);
        FavouriteIDs.Assign(std::move(ids));
    }
    return true;
}

bool TDM::RemoveFavourite(int32_t firmId) {
    TDatabase* user = Database(TDatabaseId::User);
    if (!user || user->ReadOnly()) return false;
    QSqlQuery q(user->Sql());
    q.prepare(QStringLiteral("DELETE FROM Favourites WHERE ID=?"));
    q.addBindValue(firmId);
    if (!q.exec()) return false;
    user->NoteWrite(QStringLiteral("Favourites"));
    std::vector<int32_t> ids = FavouriteIDs.Ids();
    std::erase(ids, firmId);
    FavouriteIDs.Assign(std::move(ids));
    return true;
}

void TDM::SetFavouritesMode(bool on) {
    FavouritesMode = on;
    View(QStringLiteral("MainTable"))->FilterChanged();
    View(QStringLiteral("MainTable1stShow"))->FilterChanged();
    View(QStringLiteral("MainTable"))->SetFilter(QString());
}

void TDM::SelectAddonInfo(int32_t id) {
    View(QStringLiteral("AddonTable"))->SetFilter(QStringLiteral("ID=%1").arg(id));
}

// ---- the map ---------------------------------------------------------------------------------------

void TDM::ApplyCategoryVisibility() {
    TTableView* t = View(QStringLiteral("MapKategTable"));
    if (m_map && t->Active())
        t->ForEach({QStringLiteral("ID"), QStringLiteral("Visible")}, [&](const std::vector<QVariant>& v) {
            m_map->SetCategoryVisible(v[0].toInt(), v[1].toBool());
        });
    if (OnMapRedraw) OnMapRedraw();
}

void TDM::LoadCategoryScales() {
    CategoryScales.clear();
    TTableView* t = View(QStringLiteral("MapKategTable"));
    if (t->Active())
        t->ForEach({QStringLiteral("ID"), QStringLiteral("MinScale"), QStringLiteral("MaxScale"),
                    QStringLiteral("Visible"), QStringLiteral("MouseEvent")},
                   [&](const std::vector<QVariant>& v) {
                       CategoryScales.push_back({v[0].toInt(), v[1].toDouble(), v[2].toDouble(), v[3].toBool()});
                       if (m_map) m_map->SetCategoryClickable(v[0].toInt(), v[4].toBool());
                   });
    // Firm markers, real-estate markers and the user's notes answer clicks.
    if (m_map)
        for (int32_t code : {category::kFirmBuilding, category::kRealEstate, category::kUserNote})
            m_map->SetCategoryClickable(code, true);
}

void TDM::UpdateCategoryScaleVisibility(double scale) {
    if (!m_map) return;
    for (const auto& c : CategoryScales) {
        const double upper = c.MaxScale < 0.0001 ? 1000000.0 : c.MaxScale;
        m_map->SetCategoryVisible(c.ID, c.Visible && c.MinScale <= scale && scale <= upper);
    }
}

void TDM::LoadListBanners() {
    ListPictures = BasePictures;
    TTableView* t = View(QStringLiteral("ReklamaTable1"));
    if (!t->Active()) return;
    const QString oldFilter = t->FilterText();
    const bool oldFiltered = t->Filtered();
    t->SetFilter(QStringLiteral("fBanner=1"));
    t->SetFiltered(true);
    t->ForEach({QStringLiteral("ID"), QStringLiteral("Banner")}, [&](const std::vector<QVariant>& v) {
        const QByteArray bytes = v[1].typeId() == QMetaType::QByteArray ? v[1].toByteArray() : v[1].toString().toUtf8();
        if (bytes.isEmpty()) return;
        QImage picture = DecodePicture(bytes);
        if (!picture.isNull()) ListPictures[QLatin1Char('#') + QString::number(v[0].toInt())] = std::move(picture);
    });
    t->SetFilter(oldFilter);
    t->SetFiltered(oldFiltered);
}

// ---- detail rules ----------------------------------------------------------------------------------

void TDM::AddressTableBeforeEdit(TTableView&) {
    TTableView* firm = View(QStringLiteral("MainTable"));
    if (firm->State() == TTableView::TState::Edit || firm->State() == TTableView::TState::Insert) firm->Post();
}

void TDM::MainTableBeforeDelete(TTableView& view) {
    const QVariant id = view.Value(QStringLiteral("ID"));
    if (id.isNull()) return;
    TDatabase& db = view.Database();
    for (const char* table : {"Address", "Reklama", "Tovar"}) {
        QSqlQuery q(db.Sql());
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE \"Link\"=?").arg(Quoted(QString::fromLatin1(table))));
        q.addBindValue(id.toInt());
        if (q.exec()) db.NoteWrite(QString::fromLatin1(table));
    }
    for (const char* table : {"Address", "Reklama", "Tovar"}) InvalidateTable(QString::fromLatin1(table));
}

void TDM::MainZametTableBeforeDelete(TTableView& view) {
    const QVariant id = view.Value(QStringLiteral("ID"));
    if (id.isNull()) return;
    TTableView* notes = View(QStringLiteral("ZametTable"));
    // Each note goes through its own delete, so its map object goes too.
    notes->First();
    while (notes->Active() && !notes->IsEmpty())
        if (!notes->Delete()) break;
}

void TDM::ZametTableBeforeDelete(TTableView& view) {
    if (!m_map) return;
    const int32_t index = m_map->FindByID(view.Int(QStringLiteral("ID")) + category::kNoteIdBase, false);
    if (index >= 0) m_map->DeleteObject(index, true);
}

}  // namespace urbis::data
