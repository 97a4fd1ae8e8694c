/*
 * Holds the design of three databases as compact text and turns it into tables, fields, indexes
 * and named views over them. The first call of TableDesigns() parses kTables through ParseFields()
 * and ParseIndexes(), and the first call of ViewDesigns() runs the builder chains; later calls
 * hand out the same constant lists. SqlType() and FieldFromSql() translate a designed field to its
 * declared SQL type and back, as StoredIndexName() and DesignedIndexName() do for index names. A
 * change to one direction of such a pair has to be made in the other, or a stored table no longer
 * reads back as its design.
 */
#include "data/schema.h"

#include <QRegularExpression>

#include <stdexcept>

namespace urbis::data {

// The empty string at the end is reached only by a value outside the three enumerators.
QString LogicalName(TDatabaseId db) {
    switch (db) {
    case TDatabaseId::Main: return QStringLiteral("BASE");
    case TDatabaseId::User: return QStringLiteral("USER");
    case TDatabaseId::Photo: return QStringLiteral("photo");
    }
    return {};
}

// Finds a field by a linear search that ignores case, since the designs themselves mix spellings:
// Kateg declares Link and its index says LINK. The pointer goes into Fields, so it holds only
// while that vector is neither changed nor destroyed; nullptr when no name matches.
const TFieldDesign* TTableDesign::Field(const QString& name) const {
    for (const auto& f : Fields)
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

// Searches as Field() does, and its pointer goes into Indexes on the same terms.
const TIndexDesign* TTableDesign::Index(const QString& name) const {
    for (const auto& i : Indexes)
        if (i.Name.compare(name, Qt::CaseInsensitive) == 0) return &i;
    return nullptr;
}

// ---- the compact notation -------------------------------------------------
// Fields: "ID int; Name str 150; Flag char 1; Note memo" — types int, word,
// float, bool, date, time, datetime, str N, char N, memo, blob, autoinc.
// Indexes: "IDINDEX(ID) primary; NAMEINDEX(Raiting;Name)".

std::vector<TFieldDesign> ParseFields(const char* text) {
    // Type words are compared with their case, so "Int" is unknown. A new type needs an entry
    // here, a case in SqlType() and a branch in FieldFromSql().
    static const std::pair<const char*, TFieldType> kTypes[] = {
        {"int", TFieldType::Integer},   {"word", TFieldType::Word},   {"float", TFieldType::Float},
        {"bool", TFieldType::Boolean},  {"date", TFieldType::Date},   {"time", TFieldType::Time},
        {"datetime", TFieldType::DateTime}, {"str", TFieldType::String}, {"char", TFieldType::FixedChar},
        {"memo", TFieldType::Memo},     {"blob", TFieldType::Blob},   {"autoinc", TFieldType::AutoInc},
    };
    std::vector<TFieldDesign> fields;
    for (const QString& part : QString::fromUtf8(text).split(';', Qt::SkipEmptyParts)) {
        // The blanks have to be cleaned before the split: each part after the first starts with
        // the blank that follows the semicolon, and " Name str 150" cut as it stands would have an
        // empty first word. Cleaned, it gives Name, str and 150.
        const QStringList words = part.simplified().split(' ');
        if (words.size() < 2) throw std::logic_error("bad field declaration");
        TFieldDesign f;
        f.Name = words[0];
        bool known = false;
        // The loop needs no break, as the words differ and at most one entry matches; the flag
        // tells a match from a type left as it was.
        for (const auto& [name, type] : kTypes)
            if (words[1] == QLatin1String(name)) f.Type = type, known = true;
        if (!known) throw std::logic_error("unknown field type");
        // Only the two text types read a size, and both require it: "NAME str 50" stores 50, while
        // "NAME str" throws.
        if (f.Type == TFieldType::String || f.Type == TFieldType::FixedChar) {
            if (words.size() != 3) throw std::logic_error("text field without a size");
            f.Size = words[2].toInt();
        }
        fields.push_back(f);
    }
    return fields;
}

std::vector<TIndexDesign> ParseIndexes(const char* text) {
    // Captures the index name, the field list in brackets and the optional word primary. The
    // anchors make the whole part match, so a misspelt word after the bracket throws instead of
    // being dropped.
    static const QRegularExpression kIndex(QStringLiteral(R"(^\s*(\w+)\(([\w;]+)\)\s*(primary)?\s*$)"));
    std::vector<TIndexDesign> indexes;
    // The blank matters: "; " parts two indexes, while a bare ";" parts the fields of one.
    // "NAMEINDEX(Raiting; Name)" would be cut inside the brackets and rejected. An empty text, as
    // the Data table has, gives no indexes.
    for (const QString& part : QString::fromUtf8(text).split(QLatin1String("; "), Qt::SkipEmptyParts)) {
        auto m = kIndex.match(part);
        if (!m.hasMatch()) throw std::logic_error("bad index declaration");
        // "LINKINDEX(Link;Orientir)" is stored with the fields Link and Orientir, in that order,
        // and false, as the third group captured nothing.
        indexes.push_back({m.captured(1), m.captured(2).split(';'), !m.captured(3).isEmpty()});
    }
    return indexes;
}

// ---- the tables ---------------------------------------------------------------

namespace {

// One table as it is written below, before parsing. The pointers are to string literals, which
// live as long as the program.
struct TableText {
    TDatabaseId db;
    const char* name;
    const char* fields;
    const char* indexes;
    // Copied into the design and not acted on here; Type_Nedvig is the one table below that has
    // false.
    bool upkeep;
};

// Shared by seven tables, so a change here alters them all. ValueName() below reads their Name
// field, and its width of 30 equals the size given here.
constexpr const char* kValueList = "ID int; Name char 30; DateModify datetime; FlagModify str 1";

// The order of the rows is the order of TableDesigns(). Table names must differ across all three
// databases, and by more than case, because FindTableDesign() searches them together and takes the
// first match. Fields and indexes are parsed apart from each other, so a renamed field has to be
// renamed in its row's index text too. The Address fields 1 to 7 are not plain SQL identifiers: in
// a statement they need Quoted().
const TableText kTables[] = {
    // The main database.
    {TDatabaseId::Main, "Main",
     "ID int; Name str 150; WWW str 50; Email str 50; Favorit bool; Raiting int; ReklamaFlag int; "
     "FavoritColor int; BannerFirstLoad bool; Chosen int; Statja memo; DateModify datetime; "
     "FlagModify char 1; FirstShow bool",
     "IDINDEX(ID); WWW(Raiting;WWW); EMAIL(Raiting;Email); NAMEINDEX(Raiting;Name); "
     "BANNERFIRSTLOAD(Raiting;BannerFirstLoad); CHOSENINDEX(Raiting)", true},
    {TDatabaseId::Main, "Address",
     "ID int; Link int; Town int; Street int; House str 12; Office str 30; Phone str 64; FAX str 20; "
     "Orientir str 20; StartWorkTime time; EndWorkTime time; 1 bool; 2 bool; 3 bool; 4 bool; 5 bool; "
     "6 bool; 7 bool; StartPereryv time; EndPereryv time; OTDEL str 40; DateModify datetime; FlagModify str 1",
     "IDINDEX(ID) primary; LINKINDEX(Link;Orientir); ADRINDEX(Town;Street;House); PHONEINDEX(Phone)", true},
    {TDatabaseId::Main, "Reklama",
     "ID int; Link int; TypeReklama int; Memo memo; Znachok memo; Banner memo; ScrollString str 2; "
     "VipBanner memo; BannerZastav memo; fBanner int; fBannerZastav int; fVipBanner int; BannerRotator memo; "
     "fBannerRotator int; Statja memo; fStatja int; BannerExit memo; fBannerExit int; BannerNedvi memo; "
     "fBannerNedvi int; DateModify datetime; FlagModify char 1",
     "IDINDEX(ID) primary; LINKINDEX(Link); BANNERINDEX(fBanner); VIPBANNERINDEX(fVipBanner); "
     "BANNERZASTAVINDEX(fBannerZastav); BANNERROTATORINDEX(fBannerRotator); BANNEREXITINDEX(fBannerExit)", true},
    {TDatabaseId::Main, "Tovar", "ID int; Link int; KATEG int; DateModify datetime; FlagModify str 1; Child bool",
     "IDINDEX(ID) primary; LINKINDEX(Link)", true},
    {TDatabaseId::Main, "Kateg",
     "ID int; Link int; NAME str 128; MinScale float; MaxScale float; Visible bool; Color int; Child int; "
     "DateModify datetime; FlagModify str 1; Synonym str 128",
     "IDINDEX(ID) primary; LINKINDEX(LINK;NAME); NAMEINDEX(NAME)", true},
    {TDatabaseId::Main, "Town", "ID int; NAME str 50; DateModify datetime; FlagModify str 1",
     "IDINDEX(ID) primary; NAMEINDEX(NAME)", true},
    {TDatabaseId::Main, "Street", "ID int; NAME char 50; Count int; DateModify datetime; FlagModify str 1; Rajon_ID int",
     "IDINDEX(ID) primary; NAMEINDEX(NAME)", true},
    {TDatabaseId::Main, "Data",
     "DATA memo; NAMEPROJECT str 50; DATE_PUBLIC date; DATE_END date; PATHMAP str 128; PointX float; "
     "PointY float; Scale float; MinScaleAddress float; MinScale3D float; FindScale float; View3DAngle int; "
     "ColorSelect int; ColorBackground int; ColorSearch int; TimeBlink int; ObjectView int; View3D bool; "
     "MinScale float; MaxScale float; Fly bool; Month int; Year int; AutoUpdate bool; DateModify datetime; "
     "FlagModify str 1; Clues bool; Spravka blob",
     "", true},
    {TDatabaseId::Main, "AddonInfo",
     "ID int; Level int; MailIndex int; Name str 128; DateModify datetime; FlagModify str 1",
     "IDIndex(ID) primary", true},
    {TDatabaseId::Main, "MapKateg",
     "ID int; NAME str 30; MinScale float; MaxScale float; Visible bool; Color int; LineColor int; Layer int; "
     "PenWidth float; PenStyle int; BrushStyle int; Border bool; MouseEvent bool; Alpha int; "
     "DateModify datetime; FlagModify str 1",
     "IDINDEX(ID) primary", true},
    {TDatabaseId::Main, "MapBanners",
     "ID int; Link int; Typ int; X float; Y float; X1 float; Y1 float; Picture blob; NAME str 32; "
     "DateModify datetime; FlagModify str 20",
     "IDINDEX(ID) primary; LINKINDEX(LINK)", true},
    {TDatabaseId::Main, "Transport",
     "ID int; Typ int; Name str 60; Stop_Start int; Stop_End int; IdMap int; DateModify datetime; FlagModify str 1",
     "IDINDEX(ID) primary; IdMap(IDMAP); TYP(TYP); NAME(NAME)", true},
    {TDatabaseId::Main, "Stop", "ID int; Name str 128; DateModify datetime; FlagModify str 1",
     "IDINDEX(ID) primary; NAME(NAME)", true},
    {TDatabaseId::Main, "StopMarch", "ID int; LinkStop int; March_ID int; DateModify datetime; FlagModify str 1",
     "ID(ID) primary; LINKSTOP(LINKSTOP)", true},
    {TDatabaseId::Main, "TypeTransport", "ID int; Name str 20; DateModify datetime; FlagModify str 1",
     "IDINDEX(ID) primary", true},
    {TDatabaseId::Main, "Nedvigimost",
     "ID int; Type_Nedvig int; Rieltor int; Rajon int; Street int; House char 12; LevelVsego int; Level int; "
     "Material int; Square_Sum int; Square_Live int; Square_Kitchen int; Type_Sanuzel int; "
     "Type_Appartment int; Type_Balkon int; Type_Plan int; Type_House int; Phone char 20; Agent char 30; "
     "Komnat int; Cena int; Sdacha char 20; DateModify datetime; FlagModify str 1; Novostroy word",
     "IDIndex(ID) primary; RieltorIndex(Rieltor); RajonIndex(Rajon); KomnatIndex(Komnat); "
     "LevelIndex(Level); CenaIndex(Cena); SquareIndex(Square_Sum)", true},
    {TDatabaseId::Main, "Nedvigimost_KvartPhoto",
     "ID int; Link int; Photo memo; DateModify datetime; FlagModify str 1",
     "IDIndex(ID) primary; LinkIndex(Link)", true},
    {TDatabaseId::Main, "Nedvigimost_photo",
     "ID int; Name char 30; Street int; House str 12; Photo memo; Info memo; DateModify datetime; FlagModify str 1",
     "IDIndex(ID) primary; AdresIndex(STREET;HOUSE); NameIndex(NAME)", true},
    {TDatabaseId::Main, "Firm",
     "ID int; Name char 80; WWW char 60; EMAIL char 60; STREET int; HOUSE char 12; OFFICE char 20; "
     "Phone str 25; Statja memo; DateModify datetime; FlagModify str 1",
     "IDIndex(ID) primary", true},
    {TDatabaseId::Main, "Rajon", kValueList, "IDIndex(ID) primary", true},
    {TDatabaseId::Main, "Nedvig_Material", kValueList, "IDIndex(ID) primary", true},
    {TDatabaseId::Main, "Type_Sanuzel", kValueList, "IDIndex(ID) primary", true},
    {TDatabaseId::Main, "Type_Appartment", kValueList, "IDIndex(ID) primary", true},
    {TDatabaseId::Main, "Type_Balkon", kValueList, "IDIndex(ID) primary", true},
    {TDatabaseId::Main, "Type_House", kValueList, "IDIndex(ID) primary", true},
    {TDatabaseId::Main, "Type_Nedvig", kValueList, "IDIndex(ID) primary", false},
    {TDatabaseId::Main, "TypeSdanya", "ID int; Name str 20; DateModify str 20; FlagModify str 1", "", true},
    // The user database.
    {TDatabaseId::User, "MainZamet", "ID autoinc; NAME str 40", "IDIndex(ID) primary; NAMEINDEX(NAME)", true},
    {TDatabaseId::User, "Zamet",
     "ID autoinc; Link int; NAME str 40; NameLIB str 40; NamePic str 30; TEXT memo; X float; Y float",
     "IDIndex(ID) primary; NAMEINDEX(NAME); LINKINDEX(LINK)", true},
    {TDatabaseId::User, "Tabs", "Name str 30; X float; Y float; X1 float; Y1 float; Bitmap memo",
     "NAMEINDEX(NAME) primary", true},
    {TDatabaseId::User, "Remarks", "Link int; Text memo", "LINKINDEX(LINK) primary", true},
    // The user's favourite firms, by firm ID: the publisher's Main.Chosen is read once, when this is made.
    {TDatabaseId::User, "Favourites", "ID int", "IDIndex(ID) primary", true},
    // The user's colours of firms in the list, by firm ID, over the publisher's Main.Favorit/FavoritColor.
    {TDatabaseId::User, "FirmColours", "ID int; Color int", "IDIndex(ID) primary", true},
    // The user's own settings, one row (ID 1) over the project record's fields
    // of the same names: a null field is the publisher's value.
    {TDatabaseId::User, "Settings",
     "ID int; ObjectView int; FindScale float; MinScale3D float; View3DAngle int; MinScaleAddress float; "
     "ColorSelect int; ColorBackground int; ColorSearch int; TimeBlink int; View3D bool; Fly bool; Clues bool",
     "IDIndex(ID) primary", true},
    {TDatabaseId::User, "config",
     "OneClick bool; Alias bool; ProxyServer str 60; Port str 5; User str 20; Password str 20; Interval int", "",
     true},
    {TDatabaseId::User, "logupdate", "ID autoinc; FileName str 128", "", true},
    // The photo database.
    {TDatabaseId::Photo, "photo", "ID int; Name str 255; Photo memo", "", true},
};

// Parses every row in order. One malformed declaration throws std::logic_error out of the whole
// build, so a slip in any row of kTables shows at the first call of TableDesigns(), whichever
// table was wanted. The values in braces are positional and follow the member order of
// TTableDesign.
std::vector<TTableDesign> BuildTables() {
    std::vector<TTableDesign> tables;
    for (const auto& t : kTables)
        tables.push_back({t.db, QString::fromUtf8(t.name), ParseFields(t.fields), ParseIndexes(t.indexes), t.upkeep});
    return tables;
}

// ---- the views ------------------------------------------------------------------

TLookupDesign Lookup(const char* name, const char* key, std::vector<std::pair<QString, QString>> path, int width) {
    // The path holds pairs of table and field, one for each step from the key to the final value.
    // TownStr takes one step, to Town.NAME; TypeSTR of StopMarchTable takes two, from March_ID by
    // way of Transport.Typ to TypeTransport.Name.
    return {QString::fromUtf8(name), QString::fromUtf8(key), std::move(path), width};
}

// Sets the two names alone; the rest keeps the defaults of TViewDesign until a ViewBuilder call
// fills it.
TViewDesign View(const char* name, const char* table) {
    TViewDesign v;
    v.Name = QString::fromUtf8(name);
    v.Table = QString::fromUtf8(table);
    return v;
}

// Fills one TViewDesign through chained calls, each changing the builder in place and returning it
// by reference. Setting the same part twice keeps the last value, while With() adds to the
// lookups, which stay in call order.
struct ViewBuilder {
    TViewDesign v;
    ViewBuilder& Index(const char* index) { v.IndexName = QString::fromUtf8(index); return *this; }
    // Names the sort fields directly instead of an index. AddressTable and AddressTable1stShow
    // sort by Link alone this way, whereas the LINKINDEX of Address has Orientir after Link.
    ViewBuilder& Order(const char* fields) { v.OrderFields = QString::fromUtf8(fields).split(';'); return *this; }
    // Text and switch are separate values, so a filter can be stored without being turned on.
    ViewBuilder& Filter(const char* text, bool filtered) {
        v.FilterText = QString::fromUtf8(text);
        v.Filtered = filtered;
        return *this;
    }
    // Turns the switch on and leaves the text alone: AddonTable, for one, is marked as filtered
    // with no text given here.
    ViewBuilder& Filtered() { v.Filtered = true; return *this; }
    // Ties this view to a master view by name. The two field lists pair up by position, so they
    // need equal lengths: in AddressTable, Link of Address goes with ID of MainTable.
    ViewBuilder& Detail(const char* master, const char* detailFields, const char* masterFields) {
        v.Master = QString::fromUtf8(master);
        v.DetailFields = QString::fromUtf8(detailFields).split(';');
        v.MasterFields = QString::fromUtf8(masterFields).split(';');
        return *this;
    }
    ViewBuilder& With(TLookupDesign lookup) { v.Lookups.push_back(std::move(lookup)); return *this; }
};

// Returns the builder by value. In BuildViews() the chained calls work on this temporary, and the
// list element is copied from it before the statement ends, so no reference outlives it.
ViewBuilder V(const char* name, const char* table) { return {View(name, table)}; }

TLookupDesign TownStr() { return Lookup("TownStr", "Town", {{"Town", "NAME"}}, 40); }
// The street table and its NAME field are fixed; only the labels and the width vary.
// NedvigimostFirm passes its own key spelling and a width of 45, Photo another spelling of the
// lookup's name.
TLookupDesign StreetStr(const char* key = "Street", int width = 40, const char* name = "StreetStr") {
    return Lookup(name, key, {{"Street", "NAME"}}, width);
}
TLookupDesign KategStr() { return Lookup("KATEGSTR", "KATEG", {{"Kateg", "NAME"}}, 40); }
// One step into a table declared with kValueList: RajonSTR goes from the field Rajon to Name in
// the table Rajon.
TLookupDesign ValueName(const char* name, const char* key, const char* table) {
    return Lookup(name, key, {{table, "Name"}}, 30);
}

// Several views may stand on one table with a different order, filter or master. A master is given
// by view name, so renaming a view means changing each Detail() that names it. KategTable1 to
// KategTable4 form a chain of four levels: the first keeps rows whose LINK is null or 0, and each
// next one takes the rows whose LINK is the ID in the view before. MainTable1 runs the usual link
// backwards, from Link in TovarTable1 to ID in Main.
std::vector<TViewDesign> BuildViews() {
    std::vector<ViewBuilder> b = {
        V("ProjectTable", "Data"),
        V("ConfigLocale", "config"),
        V("MainTable", "Main").Index("NAMEINDEX"),
        V("MainTable1stShow", "Main").Index("NAMEINDEX").Filter("FirstShow=True", true),
        V("AddressTable", "Address").Order("Link").Detail("MainTable", "Link", "ID").With(TownStr()).With(StreetStr()),
        V("AddressTable1stShow", "Address").Order("Link").Detail("MainTable1stShow", "Link", "ID")
            .With(TownStr()).With(StreetStr()),
        V("ReklamaTable", "Reklama").Index("LINKINDEX").Detail("MainTable", "Link", "ID"),
        V("ReklamaTable1stShow", "Reklama").Index("LINKINDEX").Detail("MainTable1stShow", "Link", "ID"),
        V("TovarTable", "Tovar").Index("LINKINDEX").Detail("MainTable", "Link", "ID").With(KategStr()),
        V("RemarksTable", "Remarks").Index("LINKINDEX").Detail("MainTable", "Link", "ID"),
        V("FavouritesTable", "Favourites").Index("IDIndex"),
        V("UserSettingsTable", "Settings").Index("IDIndex"),
        V("FirmColoursTable", "FirmColours").Index("IDIndex"),
        V("KategTable", "Kateg"),
        V("KategTable1", "Kateg").Index("NAMEINDEX").Filter("(LINK=null) or (LINK=0)", true),
        V("KategTable2", "Kateg").Index("LINKINDEX").Detail("KategTable1", "LINK", "ID"),
        V("KategTable3", "Kateg").Index("LINKINDEX").Detail("KategTable2", "LINK", "ID"),
        V("KategTable4", "Kateg").Index("LINKINDEX").Detail("KategTable3", "LINK", "ID"),
        V("TovarTable1", "Tovar"),
        V("MainTable1", "Main").Index("IDINDEX").Detail("TovarTable1", "ID", "Link"),
        V("MainSearsh", "Main"),
        V("AddressSearsh", "Address").Index("LINKINDEX").Detail("MainSearsh", "Link", "ID")
            .With(TownStr()).With(StreetStr()),
        V("RemarksSearshMAIN", "Main").Index("NAMEINDEX"),
        V("RemarksSearsh", "Reklama").Index("LINKINDEX").Detail("RemarksSearshMAIN", "Link", "ID"),
        V("AddressSearsh1", "Address"),
        V("MainTable2", "Main").Index("IDINDEX").Detail("AddressSearsh1", "ID", "Link"),
        V("TovarTable2", "Tovar").Index("LINKINDEX").Detail("MainTable2", "Link", "ID").With(KategStr()),
        V("TownTable", "Town").Index("NAMEINDEX"),
        V("StreetTable", "Street").Index("NAMEINDEX"),
        V("AddonTable", "AddonInfo").Filtered(),
        V("MapKategTable", "MapKateg").Index("IDINDEX"),
        V("MapBannersTable", "MapBanners").Index("LINKINDEX"),
        V("ReklamaTable1", "Reklama"),
        V("ReklamaRotator", "Reklama").Filter("FBANNERROTATOR=1", true),
        V("ZastavBanner", "Reklama").Filter("FBANNERZASTAV=1", true),
        V("EXITBANNER", "Reklama").Filter("FBANNEREXIT=1", true),
        V("VIPBANNER", "Reklama").Filter("FVIPBANNER=1", true),
        V("BANNERNEDVI", "Reklama").Filter("fBannerNedvi=1", true),
        V("TransportTable", "Transport").With(Lookup("TypeStr", "Typ", {{"TypeTransport", "Name"}}, 20)),
        V("StopTable", "Stop").Filtered(),
        V("StopTable1", "Stop"),
        V("StopMarchTable", "StopMarch").Index("LINKSTOP").Detail("StopTable", "LinkStop", "ID")
            .With(Lookup("MarchSTR", "March_ID", {{"Transport", "Name"}}, 60))
            .With(Lookup("TypeSTR", "March_ID", {{"Transport", "Typ"}, {"TypeTransport", "Name"}}, 20)),
        V("TypeTransportTable", "TypeTransport"),
        V("Nedvigimost", "Nedvigimost").Index("RieltorIndex").Filtered()
            .With(ValueName("RajonSTR", "Rajon", "Rajon")).With(StreetStr())
            .With(ValueName("MaterialStr", "Material", "Nedvig_Material"))
            .With(ValueName("Type_SanuzelStr", "Type_Sanuzel", "Type_Sanuzel"))
            .With(ValueName("Type_AppartmentStr", "Type_Appartment", "Type_Appartment"))
            .With(ValueName("Type_BalkonSTR", "Type_Balkon", "Type_Balkon"))
            .With(ValueName("Type_HouseSTR", "Type_House", "Type_House"))
            .With(ValueName("Type_NedvigSTR", "Type_Nedvig", "Type_Nedvig"))
            .With(Lookup("RijeltorStr", "Rieltor", {{"Firm", "Name"}}, 50)),
        V("NedvigimostFirm", "Firm").Index("IDIndex").Filtered().Detail("Nedvigimost", "ID", "Rieltor")
            .With(StreetStr("STREET", 45)),
        V("KvartPhoto", "Nedvigimost_KvartPhoto").Index("LinkIndex").Filtered().Detail("Nedvigimost", "Link", "ID"),
        V("KvartPhoto1", "Nedvigimost_KvartPhoto").Filtered(),
        V("Photo", "Nedvigimost_photo").Filtered().With(StreetStr("Street", 40, "StreetSTR")),
        V("Nedvig_Material", "Nedvig_Material").Filtered(),
        V("Nedvig_Sanuzel", "Type_Sanuzel").Filtered(),
        V("Nedvig_Appartment", "Type_Appartment").Filtered(),
        V("Nedvig_Balkon", "Type_Balkon").Filtered(),
        V("Nedvig_House", "Type_House").Filtered(),
        V("RajonTable", "Rajon").Filtered(),
        V("Type_Nedvig", "Type_Nedvig"),
        V("TypeSdanya", "TypeSdanya"),
        V("MainZametTable", "MainZamet").Index("NAMEINDEX"),
        V("MainZametTable1", "MainZamet").Index("NAMEINDEX"),
        V("ZametTable", "Zamet").Index("LINKINDEX").Filtered().Detail("MainZametTable", "LINK", "ID"),
        V("ZametTable1", "Zamet").Filtered(),
        V("TabTable", "Tabs").Index("NAMEINDEX"),
        V("LogUpdate", "logupdate"),
        V("PhotoTable", "photo").Filtered(),
    };
    std::vector<TViewDesign> views;
    // The builders are not used again, so their designs can be moved out; the order of the list is
    // kept.
    for (auto& v : b) views.push_back(std::move(v.v));
    return views;
}

}  // namespace

// Built at the first call. C++ guards that step, so threads calling at once share one list, and if
// a declaration throws, the static stays unset and the next call parses again. The reference, and
// pointers into the list, stay valid until statics are destroyed at exit.
const std::vector<TTableDesign>& TableDesigns() {
    static const std::vector<TTableDesign> tables = BuildTables();
    return tables;
}

// Looks through all three databases by name alone, so "PHOTO" finds the photo table. The pointer
// goes into the constant list and needs no release; nullptr for a name no design has.
const TTableDesign* FindTableDesign(const QString& name) {
    for (const auto& t : TableDesigns())
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// Built once, as the tables are, but independently of them. Tables, indexes and fields are named
// here as plain text, so a rename in kTables has to be repeated in BuildViews().
const std::vector<TViewDesign>& ViewDesigns() {
    static const std::vector<TViewDesign> views = BuildViews();
    return views;
}

// Turns AutoInc into Integer in place, in every database but the user's, and returns the number of
// fields changed, not of tables. TableDesigns() is constant, so its designs have to be copied
// first; such a copy gives 0, as autoinc stands only in user tables there. Designs made with
// FieldFromSql() can hold it elsewhere. A second run over the same list returns 0.
int ConvertAutoIncFields(std::vector<TTableDesign>& designs) {
    int changed = 0;
    for (auto& t : designs) {
        // This keeps the self-numbered ID of MainZamet, Zamet and logupdate.
        if (t.Database == TDatabaseId::User) continue;
        for (auto& f : t.Fields)
            if (f.Type == TFieldType::AutoInc) f.Type = TFieldType::Integer, ++changed;
    }
    return changed;
}

// ---- SQL types ----------------------------------------------------------------------
// Each designed type has its own declared name, so that the stored table tells
// its design apart exactly; the names give SQLite the fitting affinity
// (INT → integer, CHAR/TEXT → text, DOUBLE → real, BLOB → none).

QString SqlType(const TFieldDesign& f) {
    // BOOLEAN, DATE, TIME and DATETIME contain none of the parts listed above, so SQLite gives
    // them numeric affinity: the text "2" is stored as a number, while "12:30" stays text. Tables
    // already stored keep the type they were made with, so FieldFromSql() would have to go on
    // accepting a string replaced here.
    switch (f.Type) {
    case TFieldType::Integer: return QStringLiteral("INTEGER");
    case TFieldType::Word: return QStringLiteral("SMALLINT UNSIGNED");
    case TFieldType::Float: return QStringLiteral("DOUBLE");
    case TFieldType::Boolean: return QStringLiteral("BOOLEAN");
    case TFieldType::Date: return QStringLiteral("DATE");
    case TFieldType::Time: return QStringLiteral("TIME");
    case TFieldType::DateTime: return QStringLiteral("DATETIME");
    // SQLite neither cuts nor refuses longer text; the size is there to be read back. "Name str
    // 150" gives VARCHAR(150).
    case TFieldType::String: return QStringLiteral("VARCHAR(%1)").arg(f.Size);
    case TFieldType::FixedChar: return QStringLiteral("CHAR(%1)").arg(f.Size);
    case TFieldType::Memo: return QStringLiteral("TEXT");
    case TFieldType::Blob: return QStringLiteral("BLOB");
    // The key clause is part of the text, and SQLite allows one primary key in a table, so a table
    // can have at most one such field. AUTOINCREMENT also keeps the number of a deleted row from
    // being given again.
    case TFieldType::AutoInc: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    return {};
}

// The way back from SqlType(). SQLite reports the declared type of an autoinc column as INTEGER,
// without the key clause, so the primaryKey flag has to tell it from a plain integer. Any INTEGER
// column passed with that flag reads as AutoInc, whether or not it was declared with
// AUTOINCREMENT.
std::optional<TFieldDesign> FieldFromSql(const QString& name, const QString& declaredType, bool primaryKey) {
    // Takes the size only as SqlType() writes it, without blanks: VARCHAR(30) matches, VARCHAR( 30
    // ) does not.
    static const QRegularExpression kSized(QStringLiteral(R"(^(VARCHAR|CHAR)\((\d+)\)$)"));
    // Case and surplus blanks are levelled before the comparisons, so "smallint  unsigned" still
    // reads as Word.
    const QString type = declaredType.simplified().toUpper();
    // Size stays 0 for every type but the two sized ones.
    TFieldDesign f{name, TFieldType::Integer, 0};
    if (type == QLatin1String("INTEGER")) f.Type = primaryKey ? TFieldType::AutoInc : TFieldType::Integer;
    else if (type == QLatin1String("SMALLINT UNSIGNED")) f.Type = TFieldType::Word;
    else if (type == QLatin1String("DOUBLE")) f.Type = TFieldType::Float;
    else if (type == QLatin1String("BOOLEAN")) f.Type = TFieldType::Boolean;
    else if (type == QLatin1String("DATE")) f.Type = TFieldType::Date;
    else if (type == QLatin1String("TIME")) f.Type = TFieldType::Time;
    else if (type == QLatin1String("DATETIME")) f.Type = TFieldType::DateTime;
    else if (type == QLatin1String("TEXT")) f.Type = TFieldType::Memo;
    else if (type == QLatin1String("BLOB")) f.Type = TFieldType::Blob;
    else if (auto m = kSized.match(type); m.hasMatch()) {
        // CHAR(12) gives FixedChar and VARCHAR(12) gives String, both with Size 12, so the two
        // designs stay apart.
        f.Type = m.captured(1) == QLatin1String("CHAR") ? TFieldType::FixedChar : TFieldType::String;
        f.Size = m.captured(2).toInt();
    } else {
        return std::nullopt;  // a type no design uses
    }
    return f;
}

// Makes a name usable in SQL whatever it contains: a bare 1 would be the number, "1" is the
// Address field. A quote inside is doubled, so a"b becomes "a""b". The replacement works on a copy
// because replace() changes its string in place.
QString Quoted(const QString& identifier) {
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Gives the list that follows ORDER BY, without those words: Raiting and Name become
// "Raiting","Name",rowid.
QString OrderByFields(const QStringList& fields) {
    QStringList quoted;
    for (const auto& f : fields) quoted << Quoted(f);
    // The row id settles ties, so rows with equal fields come in the same order each time. It also
    // keeps the list from being empty when no fields are given.
    quoted << QStringLiteral("rowid");
    return quoted.join(QLatin1Char(','));
}

// SQLite keeps index names unique in a whole database, while the designs repeat NAMEINDEX from
// table to table. The table's name in front parts them: Town$NAMEINDEX, Street$NAMEINDEX.
QString StoredIndexName(const QString& table, const QString& index) { return table + QLatin1Char('$') + index; }

// Undoes StoredIndexName(): for the table Town, Town$NAMEINDEX gives NAMEINDEX.
QString DesignedIndexName(const QString& table, const QString& stored) {
    const QString prefix = table + QLatin1Char('$');
    // Case is ignored because SQLite ignores it in names, so town$NAMEINDEX belongs to Town as
    // well.
    if (stored.startsWith(prefix, Qt::CaseInsensitive)) return stored.mid(prefix.size());
    return stored;  // an index made by someone else keeps its whole name
}

}  // namespace urbis::data
