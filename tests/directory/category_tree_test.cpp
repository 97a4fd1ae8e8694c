#include <gtest/gtest.h>

#include "data/data_fixture.h"
#include "directory/category_tree.h"

namespace urbis::directory {
namespace {

// A small city's categories, given out of order.
std::vector<TCategoryRow> Rows() {
    return {
        {2, std::nullopt, QStringLiteral("Питание"), QStringLiteral("еда")},
        {21, 2, QStringLiteral("Рестораны"), QStringLiteral("кафе-бары")},
        {20, 2, QStringLiteral("Кафе"), QStringLiteral("кофейни")},
        {1, 0, QStringLiteral("Медицина"), QStringLiteral("здоровье")},
        {12, 1, QStringLiteral("Стоматология"), QStringLiteral("зубы")},
        {120, 12, QStringLiteral("Детская стоматология"), QString()},
        {10, 1, QStringLiteral("Аптеки"), QStringLiteral("лекарства, медикаменты")},
        {11, 1, QStringLiteral("больницы"), QString()},
        {3, 0, QStringLiteral("Кафельные работы"), QString()},
        {30, 3, QStringLiteral("Плитка"), QString()},
        {4, 0, QStringLiteral("Банкоматы"), QStringLiteral("терминалы")},
        {5, 0, QStringLiteral("Связь <&> сеть"), QString()},
        {50, 5, QStringLiteral("Провайдеры & <хостинг>"), QString()},
    };
}

// The tree in one line: text{children} | next sibling ...
QString Dump(const std::vector<TCategoryNode>& nodes) {
    QStringList parts;
    for (const auto& node : nodes)
        parts << (node.Children.empty() ? node.Text : node.Text + QLatin1Char('{') + Dump(node.Children) + QLatin1Char('}'));
    return parts.join(QStringLiteral(" | "));
}

#define RED(text) "<B><FONT Color=\"#FF0000\">" text "</FONT></B>"

TEST(CategoryTree, BuildsFourSortedLevels) {
    std::vector<TCategoryRow> rows = Rows();
    rows.push_back({1200, 120, QStringLiteral("Ортодонтия"), QString()});     // level 4
    rows.push_back({12000, 1200, QStringLiteral("Брекеты"), QString()});      // level 5: not shown
    rows.push_back({6, 6, QStringLiteral("Сам себе родитель"), QString()});   // never reached
    rows.push_back({7, 0, QStringLiteral("аптечные склады"), QString(300, QLatin1Char('x'))});
    TCategoryTree tree;
    tree.BuildTree(rows);
    EXPECT_EQ(Dump(tree.Nodes()),
              QStringLiteral("аптечные склады | Банкоматы | Кафельные работы{Плитка} | "
                             "Медицина{Аптеки | больницы | Стоматология{Детская стоматология{Ортодонтия}}} | "
                             "Питание{Кафе | Рестораны} | Связь &lt;&amp;&gt; сеть{Провайдеры &amp; &lt;хостинг&gt;}"));
    const TCategoryNode& medicine = tree.Nodes()[3];
    EXPECT_EQ(medicine.Data.ID, 1);
    EXPECT_TRUE(medicine.Data.HasChildren);
    EXPECT_EQ(medicine.Data.Synonym, QStringLiteral("здоровье"));
    const TCategoryNode& level4 = medicine.Children[2].Children[0].Children[0];
    EXPECT_EQ(level4.Data.ID, 1200);
    EXPECT_FALSE(level4.Data.HasChildren);  // its child is a fifth level
    EXPECT_FALSE(medicine.Children[0].Data.HasChildren);
    EXPECT_EQ(tree.Nodes()[0].Data.Synonym.size(), TCategoryTree::kSynonymLength);
    EXPECT_EQ(Dump(tree.FullTree()), Dump(tree.Nodes()));
}

TEST(CategoryTree, FilterKeepsMatchesAndMarksThem) {
    const struct {
        const char* query;
        const char* shown;  // empty: the whole tree
    } cases[] = {
        // In names below the top: the word marked; in a synonym only: the synonym
        // added in brackets with its part marked. A top category kept by its own
        // name is not marked and loses the children that do not match.
        {"кафе", "Кафельные работы | Питание{" RED("Кафе") " | Рестораны (" RED("кафе") "-бары)}"},
        {"ЗУБ", "Медицина{Стоматология (" RED("зуб") "ы)}"},
        // A node with a staying child stays unmarked, though it matches itself.
        {"стоматолог", "Медицина{Стоматология{Детская " RED("стоматолог") "ия}}"},
        // A top category kept by its synonym.
        {"здоровье", "Медицина"},
        {"терминал", "Банкоматы"},
        // Across the name's end: the name alone, marked from the match on.
        {"аптеки (лек", "Медицина{" RED("Аптеки") "}"},
        {"ки (", "Медицина{Апте" RED("ки") "}"},
        {"медикаменты)", "Медицина{Аптеки (лекарства, " RED("медикаменты)") "}"},
        // Not trimmed: the blank is part of the query.
        {"кафе ", "Питание{" RED("Кафе") "}"},
        {"литк", "Кафельные работы{П" RED("литк") "а}"},
        // Names with markup characters show as typed, the match found in the stored text.
        {"&", "Связь &lt;&amp;&gt; сеть{Провайдеры " RED("&amp;") " &lt;хостинг&gt;}"},
        {"<ХОСТ", "Связь &lt;&amp;&gt; сеть{Провайдеры &amp; " RED("&lt;хост") "инг&gt;}"},
        {"amp", ""},
        {"FONT", ""},
        // Nothing matched, or nothing typed: the whole tree.
        {"xyzzy", ""},
        {"   ", ""},
        {"", ""},
    };
    TCategoryTree tree;
    tree.BuildTree(Rows());
    const QString whole = Dump(tree.FullTree());
    for (const auto& c : cases) {
        const auto result = tree.FilterTree(QString::fromUtf8(c.query));
        const QString expected = *c.shown ? QString::fromUtf8(c.shown) : whole;
        EXPECT_EQ(Dump(tree.Nodes()), expected) << c.query;
        EXPECT_EQ(result, *c.shown ? TCategoryTree::TFilterResult::Filtered : TCategoryTree::TFilterResult::Restored) << c.query;
        EXPECT_EQ(Dump(tree.FullTree()), whole) << c.query;  // the full copy is never touched
    }
    // Filtering again starts from the whole tree, and clearing restores it.
    tree.FilterTree(QStringLiteral("кафе"));
    tree.FilterTree(QStringLiteral("зуб"));
    EXPECT_EQ(Dump(tree.Nodes()), QStringLiteral("Медицина{Стоматология (" RED("зуб") "ы)}"));
    EXPECT_EQ(tree.FilterTree(QString()), TCategoryTree::TFilterResult::Restored);
    EXPECT_EQ(Dump(tree.Nodes()), whole);
    // Node data travel with the nodes.
    tree.FilterTree(QStringLiteral("кафе"));
    EXPECT_EQ(tree.Nodes()[1].Children[1].Data.ID, 21);
    EXPECT_EQ(tree.Nodes()[1].Children[1].Data.Synonym, QStringLiteral("кафе-бары"));
}

TEST(CategoryTree, UpperCaseKeepsTheLength) {
    const struct {
        const char16_t* text;
        const char16_t* upper;
    } cases[] = {{u"кафе ёлка", u"КАФЕ ЁЛКА"}, {u"straße", u"STRAßE"}, {u"Ǆǆ", u"ǄǄ"}, {u"", u""}, {u"a<&>b", u"A<&>B"}};
    for (const auto& c : cases) EXPECT_EQ(UpperCase(QString::fromUtf16(c.text)), QString::fromUtf16(c.upper));
}

using CategoryTreeData = data::testing::DataFolder;

TEST_F(CategoryTreeData, BuildsFromTableKateg) {
    MakeMain();
    {
        data::TDM dm;
        ASSERT_TRUE(Open(dm));
    }
    data::testing::Sql(MainPath(), {
        "INSERT INTO Kateg(ID, Link, NAME, Synonym) VALUES (1, NULL, 'Питание', 'еда')",
        "INSERT INTO Kateg(ID, Link, NAME, Synonym) VALUES (2, 0, 'Медицина', NULL)",
        "INSERT INTO Kateg(ID, Link, NAME, Synonym) VALUES (10, 1, 'Рестораны', 'кафе-бары')",
        "INSERT INTO Kateg(ID, Link, NAME, Synonym) VALUES (11, 1, 'Кафе', NULL)",
        "INSERT INTO Kateg(ID, Link, NAME, Synonym) VALUES (20, 2, 'Аптеки', 'лекарства')",
    });
    data::TDM dm;
    ASSERT_TRUE(Open(dm));
    TCategoryTree tree;
    ASSERT_TRUE(tree.BuildTree(dm));
    EXPECT_EQ(Dump(tree.Nodes()), QStringLiteral("Медицина{Аптеки} | Питание{Кафе | Рестораны}"));
    tree.FilterTree(QStringLiteral("КАФЕ"));
    EXPECT_EQ(Dump(tree.Nodes()), QStringLiteral("Питание{" RED("Кафе") " | Рестораны (" RED("кафе") "-бары)}"));
    EXPECT_FALSE(tree.FullTree()[1].Data.HasOwnFirms) << "no firms at all";

    // With the readers' terms of a city built from OpenStreetMap, and firms on
    // a parent of their own (data built so) and on a parent for a child's sake.
    data::testing::Sql(MainPath(), {
        "CREATE TABLE KategTerm (Link INTEGER NOT NULL, Lang TEXT NOT NULL, Term TEXT NOT NULL)",
        "INSERT INTO KategTerm VALUES (20, 'en', 'pharmacy'), (20, 'en', 'chemist'), (20, 'en', 'Pharmacy'),"
        " (11, 'en', 'cafe'), (11, 'ru', 'кофейня')",
        "INSERT INTO Tovar(ID, Link, KATEG, Child) VALUES (1, 100, 1, 0), (2, 101, 11, 0), (3, 101, 1, 1)",
    });
    data::TDM withTerms;
    ASSERT_TRUE(Open(withTerms));
    ASSERT_TRUE(tree.BuildTree(withTerms));
    const TCategoryNode& food = tree.FullTree()[1];
    EXPECT_TRUE(food.Data.HasOwnFirms);
    EXPECT_TRUE(food.Children[0].Data.HasOwnFirms);
    EXPECT_FALSE(food.Children[1].Data.HasOwnFirms);
    EXPECT_FALSE(tree.FullTree()[0].Data.HasOwnFirms) << "only linked for a child's sake";
    EXPECT_EQ(tree.FullTree()[0].Children[0].Data.Terms, (QStringList{"pharmacy", "chemist"})) << "each term once";
    tree.FilterTree(QStringLiteral("pharmacy"));
    EXPECT_EQ(Dump(tree.Nodes()), QStringLiteral("Медицина{Аптеки (" RED("pharmacy") ")}"));
    tree.FilterTree(QStringLiteral("кофейн"));
    EXPECT_EQ(Dump(tree.Nodes()), QStringLiteral("Питание{Кафе (" RED("кофейн") "я)}"));
}

// What matches nowhere as typed: the categories with a word one typo off
// each typed word (from four letters on), or begun by it on the other
// layout or in the other alphabet.
TEST(CategoryTree, AFilterThatMatchesNothingForgivesOneTypo) {
    std::vector<TCategoryRow> rows = Rows();
    rows[6].Terms = {QStringLiteral("pharmacy"), QStringLiteral("chemist")};  // Аптеки
    rows[2].Terms = {QStringLiteral("cafe"), QStringLiteral("coffee shop")};  // Кафе
    TCategoryTree tree;
    tree.BuildTree(rows);
    const QString whole = Dump(tree.FullTree());
    const std::pair<const char*, const char*> cases[] = {
        {"аптеко", "Медицина{Аптеки}"},
        {"рестаран", "Питание{Рестораны}"},
        {"pharmasy", "Медицина{Аптеки}"},
        {"coffe shop", "Питание{Кафе}"},
        {"rfat", "Кафельные работы | Питание{Кафе | Рестораны}"},  // «кафе» on the Latin layout (and «кафе-бары»)
        {"stomatologiya", "Медицина{Стоматология{Детская стоматология}}"},  // in Latin letters
        {"cafe", "Питание{Кафе (" RED("cafe") ")}"},  // a term as typed: marked
        {"апткеи", "Медицина{Аптеки}"},
        {"бнк", ""},      // short words are not forgiven
        {"FONT", ""},     // the other layout, and a typo too, is too far
        {"аптекиии", ""}, // two typos
    };
    for (const auto& [typed, shown] : cases) {
        tree.FilterTree(QString::fromUtf8(typed));
        EXPECT_EQ(Dump(tree.Nodes()).toStdString(), (*shown ? QString::fromUtf8(shown) : whole).toStdString()) << typed;
    }
}

}  // namespace
}  // namespace urbis::directory
