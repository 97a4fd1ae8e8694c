// The data module: the one owner of the program's stored data — the three
// databases, the table views, the project record and settings, the result
// list, the firm text cache and the map category tables.
#pragma once

#include <QCoreApplication>
#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "data/database.h"
#include "data/schema.h"
#include "data/table_view.h"
#include "data/word_index.h"

namespace urbis {
class TDataMap;
}

namespace urbis::data {

// A list of firm IDs that firm views filter on. Membership is answered from a
// sorted copy, made again after each change.
class TIdList {
public:
    const std::vector<int32_t>& Ids() const { return m_ids; }
    int Size() const { return static_cast<int>(m_ids.size()); }
    bool Empty() const { return m_ids.empty(); }
    bool Contains(int32_t id) const;
    void Assign(std::vector<int32_t> ids);
    void Append(int32_t id);
    void Clear() { Assign({}); }
    std::function<void()> OnChanged;

private:
    void Changed();
    std::vector<int32_t> m_ids;
    mutable std::vector<int32_t> m_sorted;
    mutable bool m_sortedValid = true;
};

// One firm of the text cache: what the extended search tests without the database.
struct TTypeMainTable {
    int32_t ID = 0;
    QString Name;    // upper case, at most 128 characters
    QString Web;     // upper case, at most 64
    QString Email;   // upper case, at most 64
    QString Phones;  // " phone fax" per address, dashes removed, at most 255
    QString PhoneDigits;  // every number of every address by its digits, "|digits|digits|" (PhoneDigitList)
};

struct TCategoryScale {
    int32_t ID = 0;
    double MinScale = 0, MaxScale = 0;
    bool Visible = false;
};

// The project record as the program uses it; missing values keep these defaults.
struct TProjectRecord {
    QString NameProject;
    QDate DatePublic;
    double PointX = 0, PointY = 0;
    double Scale = 100;
    double MinScaleAddress = 299, MinScale3D = 299, FindScale = 500;
    int32_t View3DAngle = 0;
    int32_t ColorSelect = 0x800000;      // navy, as 0x00BBGGRR
    int32_t ColorBackground = 0xE1FFFF;  // light yellow
    int32_t ColorSearch = 0x0000FF;      // red
    int32_t TimeBlink = 3;
    int32_t ObjectView = 3;
    bool View3D = false;
    double MinScale = 1, MaxScale = 5000;
    bool Fly = false;
    bool Clues = false;
};

// The settings a user changes: the project record's fields of these names
// (the publisher's values, the defaults) and the settings table's `Alias`.
// The user's values live in the user database and are read over the
// publisher's; nothing the user sets is written into the publisher's file.
const QStringList& SettingNames();
// A setting's value checked as the settings dialog bounds it (scales 1 to
// 100000, detail 0 to 10, angle 0 to 90, blink 1 to 5 seconds, colours
// 0x000000 to 0xFFFFFF as 0x00BBGGRR, flags 0 or 1), of the field's type;
// an invalid QVariant, with *error, for an unknown name or a bad value.
// Text (from a command line) is read as the field's type: a number, or
// true/false for a flag.
QVariant CheckedSetting(const QString& name, const QVariant& value, QString* error);
// What a setting holds: a whole number (a colour is one), a real number, or a flag.
enum class TSettingType { Integer, Real, Flag };
TSettingType SettingType(const QString& name);
// A setting's name as it is spelt in SettingNames (names are matched
// without regard to case); empty when there is none.
QString SettingName(const QString& name);

// Smoothing modes of the quality renderer.
constexpr int32_t kSmoothingHighQuality = 2;
constexpr int32_t kSmoothingNone = 3;

// The folder that holds the databases ("BASE", any case) inside a data folder,
// or the folder itself when it holds "data.dat"; empty when neither.
QString FindBaseFolder(const QString& dataFolder);
// The bytes of a byte array, as the map and picture readers take them.
inline std::span<const uint8_t> AsBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

// The main database file of a data folder ("data.dat", any case); empty when
// the folder holds no databases.
QString MainDatabasePath(const QString& dataFolder);

// The databases' password. SQLite here does not encrypt, so it only travels
// with the data; it is a setting (default: the publisher's), never logged.
QString DatabasePassword();

class TDM {
    // tr() with the class's full name as the translation context.
    Q_DECLARE_TR_FUNCTIONS(urbis::data::TDM)

public:
    // `map` receives category visibility and options; it may be null.
    explicit TDM(TDataMap* map = nullptr);
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Where the data lives: `dataFolder` holds "BASE"; the user database goes
    // to `userFolder` when the base folder cannot be written.
    void SetLocation(const QString& dataFolder, const QString& userFolder);
    QString BaseFolder() const { return m_baseFolder; }
    QString DatabasePath(TDatabaseId db) const;

    // ---- the opening sequence ---------------------------------------------------------------
    // Call ConvertAutoIncFields first, as the program does. False with
    // LastError() when the data cannot be opened; Warnings() lists what was
    // opened but is incomplete.
    bool OpenDatabases();
    int ConvertAutoIncFields();
    void SetTablesActive(bool open);
    bool UpgradeTables(const std::map<const TDatabase*, TStoredTables>& stored);
    const QString& LastError() const { return m_error; }
    const QStringList& Warnings() const { return m_warnings; }
    // What the user should know of an opening that went well, such as their
    // notes moving to their own folder.
    const QStringList& Notices() const { return m_notices; }
    // For the user when reading found a database file damaged; empty while none is.
    QString DamageMessage() const;
    // Each step of the opening sequence, for a progress display.
    std::function<void(const QString& step)> OnProgress;

    TDatabase* Database(TDatabaseId db) { return m_databases[static_cast<size_t>(db)].get(); }
    TTableView* View(const QString& name);  // nullptr for a name the catalogue lacks
    TTableView& operator[](const QString& name) { return *View(name); }
    const std::vector<std::unique_ptr<TTableView>>& Views() const { return m_views; }

    // ---- project record and settings ------------------------------------------------------------
    TProjectRecord Project();
    bool ProjectComplete();  // the record exists and carries a map
    QByteArray MapBlob();
    void ApplyProjectSettings();
    // Stores the main map's display values as the user's (SetUserSettings).
    bool SaveProjectSettings();
    // The settings in force (the user's over the publisher's, defaults where
    // neither is stored), the publisher's alone, and the user's alone.
    std::map<QString, QVariant> Settings();
    std::map<QString, QVariant> PublisherSettings();
    std::map<QString, QVariant> UserSettings();
    // Stores the user's values, each checked (CheckedSetting), all or none; a
    // value equal to the publisher's is stored as none, so the user follows
    // the publisher there. False with *error when a value is refused or the
    // user database cannot be written.
    bool SetUserSettings(const std::map<QString, QVariant>& values, QString* error = nullptr);
    // Opens the publisher's files (the main and photo databases) for reading
    // only, whatever their rights: only the city builder and the map editor
    // write them. Takes effect at the next OpenDatabases.
    void SetPublisherFilesReadOnly(bool on) { m_publisherReadOnly = on; }
    bool Alias();  // smooth map drawing, from the settings table
    void SetAlias(bool on);
    int BlinkIntervalMs() const { return m_blinkIntervalMs; }
    bool AliasCopy() const { return m_aliasCopy; }  // the main window's copy of the flag

    // ---- lists and caches ---------------------------------------------------------------------
    TIdList ResultIDs;
    TIdList PrefilterIDs;
    std::vector<TCategoryScale> CategoryScales;
    bool FavouritesMode = false;
    // The user's favourite firms, kept in the user database (never in the
    // publisher's Main.Chosen, which is only read once into it).
    TIdList FavouriteIDs;
    bool AddFavourite(int32_t firmId);
    bool RemoveFavourite(int32_t firmId);
    // The user's colours of firms (0x00BBGGRR by firm ID), kept in the user
    // database and shown over the publisher's (Main.Favorit, FavoritColor);
    // none gives the firm back the publisher's colour. False when the user
    // database cannot be written or the colour is out of range.
    std::map<int32_t, int32_t> FirmColours();
    bool SetFirmColour(int32_t firmId, std::optional<int32_t> colour);
    QStringList SearchWords;

    // The firms' upper-cased texts for the free-word search. An opening
    // leaves it to be built when first asked for: only the search reads it,
    // and building it was a seventh of the program's start.
    const std::vector<TTypeMainTable>& FirmCache();
    // The country calling code of the city's phones (CommonCountryCode),
    // found when the firm cache is built.
    const QString& PhoneCountryCode() {
        FirmCache();
        return m_phoneCountryCode;
    }
    void BuildFirmCache();
    void ClearFirmCache();
    void ShowAllFirms();
    void SetFavouritesMode(bool on);
    void SelectAddonInfo(int32_t id);

    // ---- firm searches (firm_search.cpp) --------------------------------------------------------
    // Each fills the result list and leaves `MainTable` showing exactly it
    // (its filter text cleared, its filter on); the views a search filters
    // for itself are unfiltered again however it ends.

    // Firms whose name has every word at a word start, or whose first advert
    // memo holds every word; in name order. When none do, the forgiving
    // matches (TFirmWordIndex::Search), and LastWordSearchForgiving says so.
    // False, and nothing changed, for blank text; else whether any firm was found.
    bool SearchByWords(const QString& text);
    // Whether the last word search fell back to similar words, and what it
    // read the typed words as (lower case, blank-separated).
    bool LastWordSearchForgiving() const { return m_lastWordSearchForgiving; }
    const QString& LastSimilarWords() const { return m_lastSimilarWords; }
    // For a text the word search finds nothing for: the closest words that
    // do find firms, in lower case; empty when there are none.
    QString SuggestWords(const QString& text);
    // The firms a word search found elsewhere (on another thread), listed
    // as SearchByWords lists its own.
    void ShowWordSearchResult(std::vector<int32_t> found);
    void ShowWordSearchResult(TWordSearchResult result);
    // By street and house, phone and e-mail (any may be empty). A street
    // alone is an address search; a phone is matched by its digits
    // (TypedPhoneDigits, PhoneListHolds). At most kExtendedSearchLimit firms.
    void SearchExtended(const QString& street, const QString& house, const QString& phone, const QString& email);
    static constexpr int kExtendedSearchLimit = 40000;
    // Firms with an address at street1/house1 or street2/house2 (an empty
    // house: any house of the street), of the category unless it is -1; a
    // firm once per such address. Streets are named without regard to case.
    void SearchByAddress(int32_t category, const QString& street1, const QString& house1,
                         const QString& street2 = {}, const QString& house2 = {});
    // The firms of one category, once per category link of theirs.
    void FillCategoryFirms(int32_t categoryId);
    // The firms as the firm list shows them: `MainTable`'s rows in its order.
    std::vector<int32_t> ListedFirmIds();
    // Firms gone through by a word search, for a progress display.
    std::function<void(int done, int total)> OnSearchProgress;
    // The word search's index of every firm's name and first memo, made when
    // first needed and made again after names, ratings or memos change (the
    // reference holds until the next search).
    const TFirmWordIndex& FirmWordIndex();
    // The same index, to search on another thread: it never changes once
    // built; a change of the firms builds a new one.
    std::shared_ptr<const TFirmWordIndex> SharedFirmWordIndex() {
        FirmWordIndex();
        return m_wordIndex;
    }

    // ---- the map ----------------------------------------------------------------------------
    void ApplyCategoryVisibility();
    void LoadCategoryScales();
    void UpdateCategoryScaleVisibility(double scale);

    // ---- pictures for the firm list ---------------------------------------------------------------
    std::map<QString, QImage> BasePictures;  // the main window's fixed set
    std::map<QString, QImage> ListPictures;
    void LoadListBanners();

    // ---- what the host does for the data module ---------------------------------------------------
    std::function<void()> OnMapRedraw;  // mark dirty, redraw fully and repaint
    std::function<void(int32_t color)> OnSetBackgroundColor;
    std::function<int32_t()> OnGetBackgroundColor;

    // The project table's view on the project record; null when it has none.
    TTableView* ProjectRecord();

private:
    void CreateViews();
    void WireEvents();
    bool Fail(const QString& message);
    bool MoveUserDatabase(const QString& path);
    // Reads the user's favourites; a favourites table made by this opening
    // first takes the firms the publisher's file marks as chosen.
    void LoadFavourites(bool carryOver);
    void InvalidateTable(const QString& table);
    void AddressTableBeforeEdit(TTableView&);
    void MainTableBeforeDelete(TTableView&);
    void MainZametTableBeforeDelete(TTableView&);
    void ZametTableBeforeDelete(TTableView&);
    // What the word index was made from: writes to the columns it reads, and
    // the file's data version.
    std::pair<uint64_t, qint64> WordIndexStamp();
    // Ends every search: its own filters off, `MainTable` showing the result list.
    void EndSearch();
    std::optional<int32_t> StreetId(const QString& name);

    TDataMap* m_map;
    QString m_dataFolder, m_userFolder, m_baseFolder;
    QString m_password;
    std::vector<TTableDesign> m_tables;
    std::unique_ptr<TDatabase> m_databases[3];
    std::vector<std::unique_ptr<TTableView>> m_views;
    QString m_error;
    QStringList m_warnings;
    QStringList m_notices;
    std::vector<TTypeMainTable> m_firmCache;
    bool m_firmCacheDue = false;  // opened, and the cache not built since
    QString m_phoneCountryCode;
    std::shared_ptr<TFirmWordIndex> m_wordIndex;
    bool m_lastWordSearchForgiving = false;
    QString m_lastSimilarWords;
    std::pair<uint64_t, qint64> m_wordIndexStamp{0, 0};
    QStringList m_backupsMade;
    QStringList m_verifiedTables;  // stored tables the upkeep found to match their designs
    QStringList m_overlaidTables;  // the main database's tables an older read-only city lacks, kept in user.dat
    int m_blinkIntervalMs = 3000;
    bool m_aliasCopy = false;
    bool m_publisherReadOnly = false;
};

// Decodes a picture blob: GIF when it starts with "GIF", JPEG when with FF D8
// FF, a Windows bitmap otherwise. A null image when it does not decode.
QImage DecodePicture(const QByteArray& bytes);

}  // namespace urbis::data
