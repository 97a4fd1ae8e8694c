// The catalogue hangs together, every designed type survives the trip through
// SQLite's declared types, and filters translate with their values bound.
#include <gtest/gtest.h>

#include "data/filter_expr.h"
#include "data/schema.h"

namespace urbis::data {
namespace {

// The names already passed collect in seen, and a view's own name is added only at the end of its
// turn. A master that stands later in ViewDesigns(), or a view that names itself as master,
// therefore fails the contains check.
TEST(Catalogue, ViewsNameTablesIndexesFieldsAndEarlierMasters) {
    QStringList seen;
    for (const auto& v : ViewDesigns()) {
        SCOPED_TRACE(v.Name.toStdString());
        const TTableDesign* t = FindTableDesign(v.Table);
        // The table pointer is dereferenced all through the loop body, so a missing table ends the
        // whole test here and the later views go unchecked.
        ASSERT_NE(t, nullptr);
        if (!v.IndexName.isEmpty()) {
            EXPECT_NE(t->Index(v.IndexName), nullptr);
        }
        for (const auto& f : v.OrderFields) EXPECT_NE(t->Field(f), nullptr) << f.toStdString();
        if (!v.Master.isEmpty()) {
            EXPECT_TRUE(seen.contains(v.Master)) << "master made later";
            // The pointer outlives the search loop below, so ViewDesigns() has to hand out the
            // same lasting list on each call.
            const TViewDesign* master = nullptr;
            for (const auto& m : ViewDesigns())
                if (m.Name == v.Master) master = &m;
            ASSERT_NE(master, nullptr);
            // Detail fields are looked up in the view's own table and master fields in the
            // master's table. The two lists must be equally long for the link to pair them up.
            ASSERT_EQ(v.DetailFields.size(), v.MasterFields.size());
            for (const auto& f : v.DetailFields) EXPECT_NE(t->Field(f), nullptr);
            for (const auto& f : v.MasterFields) EXPECT_NE(FindTableDesign(master->Table)->Field(f), nullptr);
        }
        for (const auto& l : v.Lookups) {
            EXPECT_NE(t->Field(l.KeyField), nullptr) << l.Name.toStdString();
            // Each step of a lookup path brings its own table, so a field is checked against the
            // table of its step and not against the view's table.
            for (const auto& [table, field] : l.Path) {
                ASSERT_NE(FindTableDesign(table), nullptr) << table.toStdString();
                EXPECT_NE(FindTableDesign(table)->Field(field), nullptr) << field.toStdString();
            }
            EXPECT_GT(l.Width, 0);
        }
        // Indexes are reached through the views, so a table that serves two views is checked twice
        // and a table without a view is not checked here.
        for (const auto& i : t->Indexes)
            for (const auto& f : i.Fields) EXPECT_NE(t->Field(f), nullptr) << i.Name.toStdString();
        EXPECT_FALSE(seen.contains(v.Name)) << "two views of one name";
        seen << v.Name;
    }
    EXPECT_EQ(ViewDesigns().front().Name, QStringLiteral("ProjectTable"));
}

// A field entry is a name, a type word and, for str and char, a size. A name may be a bare digit,
// as the field called 1 shows.
TEST(Catalogue, NotationReadsTypesSizesAndPrimaryFlags) {
    auto fields = ParseFields("ID int; Name str 150; Flag char 1; 1 bool; At datetime; Note memo; Pic blob; N word");
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[1], (TFieldDesign{"Name", TFieldType::String, 150}));
    EXPECT_EQ(fields[2], (TFieldDesign{"Flag", TFieldType::FixedChar, 1}));
    EXPECT_EQ(fields[3].Name, QStringLiteral("1"));
    EXPECT_EQ(fields[7].Type, TFieldType::Word);
    // The semicolon parts both the indexes and the fields inside the brackets, so the text cannot
    // simply be split at it: NAMEINDEX(Raiting;Name) is one index with two fields.
    auto indexes = ParseIndexes("IDINDEX(ID) primary; NAMEINDEX(Raiting;Name)");
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_TRUE(indexes[0].Primary);
    EXPECT_FALSE(indexes[1].Primary);
    EXPECT_EQ(indexes[1].Fields, (QStringList{"Raiting", "Name"}));
    // An unknown type word and a str without a size both throw, so a slip in a design cannot turn
    // into a default type or length.
    EXPECT_THROW(ParseFields("ID integer"), std::logic_error);
    EXPECT_THROW(ParseFields("Name str"), std::logic_error);
}

TEST(Catalogue, MainAndPhotoKeepPublisherIdsUserNumbersItsOwn) {
    std::vector<TTableDesign> tables = {
        {TDatabaseId::Main, "A", ParseFields("ID autoinc; X int"), {}, true},
        {TDatabaseId::User, "B", ParseFields("ID autoinc"), {}, true},
        {TDatabaseId::Photo, "C", ParseFields("ID autoinc"), {}, true},
    };
    // The result counts the fields changed: the ID of A and of C make 2, while B in the user
    // database stays AutoInc. A second call finds nothing left to change and returns 0.
    EXPECT_EQ(ConvertAutoIncFields(tables), 2);
    EXPECT_EQ(tables[0].Fields[0].Type, TFieldType::Integer);
    EXPECT_EQ(tables[1].Fields[0].Type, TFieldType::AutoInc);
    EXPECT_EQ(tables[2].Fields[0].Type, TFieldType::Integer);
    EXPECT_EQ(ConvertAutoIncFields(tables), 0);
}

TEST(Catalogue, EveryDesignedFieldReadsBackFromItsDeclaredType) {
    for (const auto& t : TableDesigns())
        for (const auto& f : t.Fields) {
            const bool pk = f.Type == TFieldType::AutoInc;
            // SQLite reports an auto-increment key's type as plain INTEGER.
            const QString declared = pk ? QStringLiteral("INTEGER") : SqlType(f);
            // The pk flag is all that tells an AutoInc field from a plain integer one, since both
            // may be declared INTEGER. A type that SqlType writes but FieldFromSql cannot read
            // would fail here.
            auto back = FieldFromSql(f.Name, declared, pk);
            ASSERT_TRUE(back.has_value()) << t.Name.toStdString() << "." << f.Name.toStdString();
            EXPECT_EQ(*back, f) << t.Name.toStdString() << "." << f.Name.toStdString();
        }
    // A declared type outside the designs gives no value at all, not a nearest guess.
    EXPECT_FALSE(FieldFromSql("X", "NUMERIC", false).has_value());
}

TEST(Catalogue, StoredIndexNamesKeepTheDesignedName) {
    EXPECT_EQ(DesignedIndexName("Main", StoredIndexName("Main", "NAMEINDEX")), QStringLiteral("NAMEINDEX"));
    // The table prefix is matched without regard to case, while the rest of the name keeps the
    // case it was stored in. A name without the prefix comes back whole.
    EXPECT_EQ(DesignedIndexName("MAIN", "Main$NameIndex"), QStringLiteral("NameIndex"));
    EXPECT_EQ(DesignedIndexName("Main", "someone_elses"), QStringLiteral("someone_elses"));
}

struct FilterCase {
    const char* text;
    QVariantList params;
    const char* sql;  // nullptr: refused
    QVariantList bound;
};

class FilterTranslation : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTranslation, KeepsMeaningAndBindsValues) {
    const FilterCase& c = GetParam();
    const TTableDesign* address = FindTableDesign("Address");
    ASSERT_NE(address, nullptr);
    QString why;
    auto out = TranslateFilter(QString::fromUtf8(c.text), c.params, *address, &why);
    // A refusal must both return nothing and give a reason in why.
    if (!c.sql) {
        EXPECT_FALSE(out.has_value()) << out->Sql.toStdString();
        EXPECT_FALSE(why.isEmpty());
        return;
    }
    ASSERT_TRUE(out.has_value()) << why.toStdString();
    EXPECT_EQ(out->Sql, QString::fromUtf8(c.sql));
    EXPECT_EQ(out->Params, c.bound);
}

// Field names come out quoted in their designed spelling, numbers and True stay in the text, and
// quoted strings become bound values with doubled quotes made single. Comparison with null turns
// into IS NULL, because = NULL is never true in SQL. Refused are a second statement, an unknown
// field, too few or too many parameters, unbalanced brackets, an open string and double quotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTranslation,
    ::testing::Values(
        FilterCase{"link>0", {}, "\"Link\" > 0", {}},
        FilterCase{"(LINK=null) or (LINK=0)", {}, "( \"Link\" IS NULL ) OR ( \"Link\" = 0 )", {}},
        FilterCase{"house<>NULL", {}, "\"House\" IS NOT NULL", {}},
        FilterCase{"(STREET=12 and HOUSE='5')", {}, "( \"Street\" = 12 AND \"House\" = ? )", {"5"}},
        FilterCase{"HOUSE='O''Brien'", {}, "\"House\" = ?", {"O'Brien"}},
        FilterCase{"(STREET=? and HOUSE=?)", {7, "1'); DROP TABLE Address; --"},
                   "( \"Street\" = ? AND \"House\" = ? )", {7, "1'); DROP TABLE Address; --"}},
        FilterCase{"OTDEL=True", {}, "\"OTDEL\" = 1", {}},
        FilterCase{"Phone like '%23%'", {}, "\"Phone\" LIKE ?", {"%23%"}},
        FilterCase{"Link=1; DROP TABLE Address", {}, nullptr, {}},
        FilterCase{"Nosuch=1", {}, nullptr, {}},
        FilterCase{"Link=?", {}, nullptr, {}},
        FilterCase{"Link=1", {2}, nullptr, {}},
        FilterCase{"(Link=1", {}, nullptr, {}},
        FilterCase{"Link=1)", {}, nullptr, {}},
        FilterCase{"House='open", {}, nullptr, {}},
        FilterCase{"Link=\"x\"", {}, nullptr, {}}));

}  // namespace
}  // namespace urbis::data
