// The tag rules, names and opening hours, case by case.
#include <gtest/gtest.h>

#include "classify.h"
#include "map/model/cp1251.h"
#include "opening_hours.h"
#include "presets.h"
#include "translit.h"

namespace urbis::citybuild {
namespace {

// One object's tags and what each of the three classifiers must answer. The answers are
// independent: the park with a kiosk is both an area and a firm.
struct TagCase {
    TTags tags;
    int32_t area;   // -1: not an area
    int32_t line;   // -1: not a line
    const char* firm;  // nullptr: not a firm
};

// Each row of the table below runs as a test of its own, so one failing row does not hide the
// others.
class TagRules : public ::testing::TestWithParam<TagCase> {};

TEST_P(TagRules, PickCategoriesAndFirms) {
    const TagCase& c = GetParam();
    const auto area = AreaCategory(c.tags);
    // An empty result becomes -1, the table's mark for none, so a mismatch prints both values.
    EXPECT_EQ(area ? *area : -1, c.area);
    const auto line = LineCategory(c.tags);
    // Only the category, the first half of the pair, is compared.
    EXPECT_EQ(line ? line->first : -1, c.line);
    const auto firm = FirmPreset(c.tags);
    // Both sides turn a missing firm into "-", since a std::string must not be built from a null
    // pointer.
    EXPECT_EQ(firm ? *firm : std::string("-"), c.firm ? std::string(c.firm) : std::string("-"));
}

// Several rows differ from a neighbour in one point. building=no is no building, so the land use
// decides; a pharmacy needs a name to be a firm, and name:ru alone is enough for the shop; a bus
// stop carries a highway tag but is no road; a pedestrian highway tagged area=yes is neither a
// line nor an area.
INSTANTIATE_TEST_SUITE_P(
    Table, TagRules,
    ::testing::Values(
        TagCase{{{"building", "apartments"}}, kResidentialBuilding, -1, nullptr},
        TagCase{{{"building", "yes"}, {"name", "ТРЦ Хан Шатыр"}}, kBuilding, -1, nullptr},
        TagCase{{{"building", "no"}, {"landuse", "industrial"}}, kIndustrialLand, -1, nullptr},
        TagCase{{{"natural", "water"}}, kWater, -1, nullptr},
        TagCase{{{"leisure", "park"}, {"name", "Парк"}}, kPark, -1, nullptr},
        TagCase{{{"highway", "primary"}, {"name", "проспект Республики"}}, -1, kPrimaryRoad, nullptr},
        TagCase{{{"highway", "residential"}}, -1, kLocalStreet, nullptr},
        TagCase{{{"highway", "pedestrian"}, {"area", "yes"}}, -1, -1, nullptr},
        TagCase{{{"highway", "bus_stop"}, {"name", "Цирк"}}, -1, -1, nullptr},
        TagCase{{{"railway", "rail"}}, -1, kRailway, nullptr},
        TagCase{{{"waterway", "river"}, {"name", "Есиль"}}, -1, kWaterway, nullptr},
        TagCase{{{"amenity", "pharmacy"}, {"name", "Аптека"}}, -1, -1, "amenity/pharmacy"},
        TagCase{{{"amenity", "pharmacy"}}, -1, -1, nullptr},  // no name: not listed
        TagCase{{{"amenity", "bench"}, {"name", "Скамья"}}, -1, -1, nullptr},
        TagCase{{{"shop", "yes"}, {"name:ru", "Магазин"}}, -1, -1, "shop/yes"},
        TagCase{{{"leisure", "park"}, {"name", "Парк"}, {"shop", "kiosk"}}, kPark, -1, "shop/kiosk"},
        TagCase{{{"leisure", "fitness_centre"}, {"name", "Фитнес"}}, -1, -1, "leisure/fitness_centre"},
        TagCase{{{"building", "yes"}, {"office", "company"}, {"name", "ТОО"}}, kBuilding, -1, "office/company"}));

TEST(Names, RussianNameFirstAndBuildingHeights) {
    EXPECT_EQ(Name({{"name", "Бәйтерек"}, {"name:ru", "Байтерек"}}), "Байтерек");
    // Without name:ru the plain name comes back as it is, Kazakh letters included; Name does not
    // transliterate.
    EXPECT_EQ(Name({{"name", "Бәйтерек"}}), "Бәйтерек");
    // Levels stand in for a missing height at 3 each: 9 levels give 27.
    EXPECT_EQ(BuildingHeight({{"building:levels", "9"}}), 27);
    // A stated height wins over the levels, which would give 9 here.
    EXPECT_EQ(BuildingHeight({{"height", "97"}, {"building:levels", "3"}}), 97);
    // A height that is not a number, with no levels to fall back on, counts as 0, and so does a
    // negative level count below.
    EXPECT_EQ(BuildingHeight({{"height", "abc"}}), 0);
    EXPECT_EQ(BuildingLevels({{"building:levels", "-4"}}), 0);
}

// Letters the code page has must pass unchanged; others may become one letter, several or none.
// Case can depend on the neighbours: the Greek theta gives "Th" before a small letter but "TH"
// inside a word in capitals.
TEST(Transliteration, LettersTheCodePageLacksFindTheirNearest) {
    const std::pair<const char*, const char*> cases[] = {
        // Kazakh: the nearest Russian letters, case kept
        {"Әлихан Бөкейхан көшесі", "Алихан Бокейхан кошеси"},
        {"ҚҰҒҢҮҺІ құғңүһі", "КУГНУХИ кугнухи"},
        {"Қазақстан Республикасы", "Казакстан Республикасы"},
        // other Cyrillic alphabets stay Cyrillic, with what the code page has untouched
        {"Тукай урамы, җәй", "Тукай урамы, жай"},
        {"Ҷӯйбор Ӣ", "Чуйбор И"},
        {"Ђорђа Вајферта, Ёлка, й", "Ђорђа Вајферта, Ёлка, й"},
        {"улица Кенесары 5/1", "улица Кенесары 5/1"},
        {"«Хан Шатыр» №1 — ё", "«Хан Шатыр» №1 — ё"},
        // German
        {"Goethestraße", "Goethestrasse"},
        {"Äußere Höfe", "Aussere Hofe"},
        {"GROẞE STRAẞE", "GROSSE STRASSE"},
        {"Café Zürich", "Cafe Zurich"},
        // Turkish
        {"İstiklal Caddesi", "Istiklal Caddesi"},
        {"Çağlayan Şişli Ilıca", "Caglayan Sisli Ilica"},
        {"Ağaoğlu Gözde Ünal", "Agaoglu Gozde Unal"},
        // Greek, as Greek names are written in Latin today
        {"Θεσσαλονίκη", "Thessaloniki"},
        {"Οδός Ερμού", "Odos Ermou"},
        {"ΑΘΗΝΑ", "ATHINA"},
        // other scripts
        {"თბილისი", "tbilisi"},
        {"Երևան", "Erevan"},
        {"北京 Ok", "bei jing Ok"},
        {"Ok 😀", "Ok "},  // nothing near it: dropped
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(Transliterate(in), out) << in;
        // What comes out always has a place in the map's code page.
        EXPECT_EQ(cp1251::ToUtf8(cp1251::FromUtf8(Transliterate(in))), Transliterate(in)) << in;
    }
}

// The result holds one start, one end and one break for the whole week, in minutes after midnight,
// beside a flag for each day.
TEST(OpeningHours, CommonFormsAndUnknownOnes) {
    auto h = ParseOpeningHours("Mo-Fr 09:00-13:00,14:00-18:00; Sa 10:00-15:00; Su off");
    ASSERT_TRUE(h.Known);
    // The times expected are those of Mo-Fr, 540 to 1080 with a break from 780 to 840; Saturday's
    // shorter hours show only as an open day.
    EXPECT_EQ(h.Start, 9 * 60);
    EXPECT_EQ(h.End, 18 * 60);
    EXPECT_EQ(h.BreakStart, 13 * 60);
    EXPECT_EQ(h.BreakEnd, 14 * 60);
    // Index 0 is Monday and 6 is Sunday, which "Su off" leaves closed.
    const bool days[7] = {true, true, true, true, true, true, false};
    for (int d = 0; d < 7; ++d) EXPECT_EQ(h.Days[d], days[d]) << d;

    h = ParseOpeningHours("24/7");
    ASSERT_TRUE(h.Known);
    EXPECT_EQ(h.Start, 0);
    EXPECT_EQ(h.Days[6], true);

    h = ParseOpeningHours("Sa-Mo 08:00-20:00");  // a range across the week's end
    ASSERT_TRUE(h.Known);
    // The range starts at index 5 and ends at 0, so it has to wrap through 6; Tuesday, index 1,
    // must stay closed.
    EXPECT_TRUE(h.Days[5] && h.Days[6] && h.Days[0]);
    EXPECT_FALSE(h.Days[1]);

    h = ParseOpeningHours("08:00-24:00");
    ASSERT_TRUE(h.Known);
    // 24:00 is stored as 1439, the last minute of the day, not as 1440.
    EXPECT_EQ(h.End, 24 * 60 - 1);

    // Free text, hours past 24, sun times and days without hours are refused as a whole, not half
    // read.
    for (const char* unknown : {"", "by appointment", "Mo-Fr 25:00-26:00", "sunrise-sunset", "Mo-Fr"})
        EXPECT_FALSE(ParseOpeningHours(unknown).Known) << unknown;
}

TEST(Presets, AncestorsAndRefinementByTags) {
    // The list runs from the root down and ends with the preset itself.
    EXPECT_EQ(PresetAncestors("amenity/place_of_worship/christian"),
              (std::vector<std::string>{"amenity", "amenity/place_of_worship", "amenity/place_of_worship/christian"}));
    TPresetNames names;
    names.m_tags["amenity/place_of_worship"] = {{"amenity", "place_of_worship"}};
    // Both children share the amenity tag, so only the religion can tell them apart.
    names.m_tags["amenity/place_of_worship/christian"] = {{"amenity", "place_of_worship"}, {"religion", "christian"}};
    names.m_tags["amenity/place_of_worship/muslim"] = {{"amenity", "place_of_worship"}, {"religion", "muslim"}};
    names.m_names["amenity/place_of_worship/muslim"] = {"Мечеть", "мечеть, намаз"};
    const TTags mosque = {{"amenity", "place_of_worship"}, {"religion", "muslim"}, {"name", "Хазрет Султан"}};
    // The mosque's extra name tag does not stand in the way of a match.
    EXPECT_EQ(names.Refine("amenity/place_of_worship", mosque), "amenity/place_of_worship/muslim");
    // Without a religion neither child matches and the parent stays.
    EXPECT_EQ(names.Refine("amenity/place_of_worship", {{"amenity", "place_of_worship"}}), "amenity/place_of_worship");
    EXPECT_EQ(names.Name("amenity/place_of_worship/muslim").Name, "Мечеть");
    EXPECT_EQ(names.Name("amenity").Name, "Услуги и учреждения");
    // Without the schema's Russian name: our own name for the tag, else its
    // value in Cyrillic letters, never a Latin word in the Russian tree.
    EXPECT_EQ(names.Name("shop/car_parts").Name, "Автозапчасти");
    // No name of our own here: the value is spelled in Cyrillic and gets a capital.
    EXPECT_EQ(names.Name("shop/bonsai").Name, "Бонсаи");
    names.m_names["office/it"] = {"Офис IT-компании", "информационные технологии"};
    // The given name holds the Latin "IT", so the search terms, with a capital, take its place;
    // the terms themselves stay as given.
    EXPECT_EQ(names.Name("office/it").Name, "Информационные технологии");
    EXPECT_EQ(names.Name("office/it").Terms, "информационные технологии");
    names.m_names["shop/stereo"] = {"Магазин Stereo", ""};
    // Only the Latin word is respelled; the Russian one before it is kept.
    EXPECT_EQ(names.Name("shop/stereo").Name, "Магазин Стерео");
}

}  // namespace
}  // namespace urbis::citybuild
